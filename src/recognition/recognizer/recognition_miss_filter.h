#pragma once

// Ends the published song after consecutive misses. One miss is often a quiet passage or
// a talk-over; two in a row (about 12 s of audio nobody knows) mean the song is over.

namespace tovalune::recognition {

class RecognitionMissFilter {
 public:
  static constexpr int kMissesEndingSong = 2;

  // A no-match (or an unusable match). Returns true when it ends the published song;
  // without a published song nothing is counted.
  bool recordMiss(bool songPublished) {
    if (!songPublished) {
      consecutiveMisses_ = 0;
      return false;
    }
    if (++consecutiveMisses_ < kMissesEndingSong) return false;
    consecutiveMisses_ = 0;
    return true;
  }
  // Any usable match breaks the run.
  void recordMatch() { consecutiveMisses_ = 0; }
  void reset() { consecutiveMisses_ = 0; }

  int consecutiveMisses() const { return consecutiveMisses_; }

 private:
  int consecutiveMisses_ = 0;
};

}  // namespace tovalune::recognition
