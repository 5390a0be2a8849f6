/*
 * Captures Ogg audio as self-contained batches. Every ingest feeds the remuxer, even outside a
 * capture window; while capturing, openBatch starts a batch with fresh header pages once the codec
 * headers are complete, and appendWholePages adds the remuxer's output page by page up to the
 * limit. takeBatch closes the batch with the remuxer's final page and opens the next at once; a
 * remuxer failure or restartBatch drops the open batch.
 */
#include "recognition/recognizer/ogg_audio_capture.h"


#include "playback/ogg/ogg_page.h"

namespace tovalune::recognition {
namespace {

// The length of the page at the start of `bytes`; none when they do not begin with a
// complete page.
std::optional<std::size_t> leadingPageLength(CaptureByteView bytes) {
  if (!ogg_layout::startsWithCapturePattern(bytes)) {
    return std::nullopt;
  }
  return ogg_layout::completePageLength(bytes);
}

}  // namespace

void OggAudioCapture::adoptConnection(std::int64_t connectionID) {
  // Connection numbers only move forward, so a late call for an older connection cannot rebind the
  // capture or reset the remuxer.
  if (connectionID_ >= connectionID) {
    return;
  }
  connectionID_ = connectionID;
  remuxer_.reset();
}

std::optional<std::string> OggAudioCapture::ingest(CaptureByteView bytes, std::int64_t connectionID, bool capturing,
                                                   std::size_t limit) {
  // Bytes from any connection other than the bound one reach neither the remuxer nor the batch.
  if (connectionID != connectionID_) {
    return std::nullopt;
  }
  // Always fed, capturing or not, so the remuxer knows the codec when a window opens.
  OggRemuxUpdate update = remuxer_.process(bytes);
  if (update.failure) {
    discardBatch();
    return std::move(update.failure);
  }
  if (!capturing) {
    return std::nullopt;
  }
  // Tried on every capturing ingest, since the headers may complete only in this chunk; while no
  // batch is open, the remuxer's output is not kept.
  openBatch();
  if (isBatchOpen_) {
    appendWholePages(update.output, limit);
  }
  return std::nullopt;
}

void OggAudioCapture::openBatch() {
  if (isBatchOpen_) {
    return;
  }
  const std::optional<OggStreamCodec> codec = completeCodec();
  if (!codec) {
    return;
  }
  OggRemuxResult headers = remuxer_.startRecording(*codec);
  if (!headers) {
    return;
  }
  batch_ = headers.bytes();
  isBatchOpen_ = true;
  isBatchFull_ = false;
}

void OggAudioCapture::restartBatch() {
  discardBatch();
  openBatch();
}

CaptureBytes OggAudioCapture::takeBatch() {
  CaptureBytes taken;
  if (isBatchOpen_) {
    OggRemuxResult finalPage = remuxer_.stopRecording();
    if (finalPage) {
      // Without a final page from the remuxer the collected pages are dropped and an empty batch
      // is returned.
      taken = std::move(batch_);
      taken.insert(taken.end(), finalPage.bytes().begin(), finalPage.bytes().end());
    }
  }
  batch_.clear();
  isBatchOpen_ = false;
  isBatchFull_ = false;
  openBatch();
  return taken;
}

std::optional<OggStreamCodec> OggAudioCapture::completeCodec() const {
  const std::optional<OggStreamCodec> codec = remuxer_.selectedCodec();
  if (!codec || !OggBroadcastRemuxer::headersComplete(remuxer_.selectedHeaders(), *codec)) {
    return std::nullopt;
  }
  return codec;
}

void OggAudioCapture::discardBatch() {
  remuxer_.clearRecording();
  batch_.clear();
  isBatchOpen_ = false;
  isBatchFull_ = false;
}

void OggAudioCapture::appendWholePages(CaptureByteView pages, std::size_t limit) {
  while (!pages.empty() && !isBatchFull_) {
    const std::optional<std::size_t> length = leadingPageLength(pages);
    // A page that does not start with the capture pattern or is incomplete also marks the batch
    // full, so no partial page ever enters it.
    if (!length || batch_.size() + *length > limit) {
      isBatchFull_ = true;
      return;
    }
    batch_.insert(batch_.end(), pages.begin(), pages.begin() + static_cast<std::ptrdiff_t>(*length));
    pages = pages.subspan(*length);
  }
}

}  // namespace tovalune::recognition
