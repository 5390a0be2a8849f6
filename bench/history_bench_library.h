#pragma once

// What the history benchmarks share: an offscreen Qt application, history stores on disk
// (50 stations over two years, one entry in twenty a favourite) and a small artwork
// server on the loopback interface.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QBuffer>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "library/model_container.h"
#include "library/played_track.h"
#include "platform/desktop/window_alert_presenter.h"

namespace tovalune::bench {

inline constexpr int kStations = 50;
inline constexpr int kFavoriteEvery = 20;
inline constexpr int kAlbums = 400;

inline std::unique_ptr<QApplication>& applicationSlot() {
  static std::unique_ptr<QApplication> application;
  return application;
}

// One QApplication for the run, on the offscreen platform unless another is asked for.
inline void startApplication() {
  static int argc = 1;
  static char name[] = "tovalune-bench";
  static char* argv[] = {name, nullptr};
  if (applicationSlot()) return;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The offscreen platform says so on every window shown.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
    if (!message.contains(QLatin1String("propagateSizeHints"))) fprintf(stderr, "%s\n", qPrintable(message));
  });
  applicationSlot() = std::make_unique<QApplication>(argc, argv);
}

// The benchmarks' main: runs them, then ends what `endShared` ends (whatever holds Qt
// objects) and the application, before main returns. A QApplication left to the exit
// handlers goes after Qt's own statics and crashes the run.
inline int runBenchmarks(int argc, char** argv, const std::function<void()>& endShared) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  endShared();
  applicationSlot().reset();
  return 0;
}

// Answers every GET with one small PNG; enough for the artwork loader's thumbnails.
class ArtworkServer {
 public:
  ArtworkServer() {
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(QColor(90, 120, 200));
    QBuffer buffer(&png_);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          if (!socket->readAll().contains("\r\n\r\n")) return;
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                        QByteArray::number(png_.size()) + "\r\n\r\n" + png_);
          socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/"; }

 private:
  QTcpServer server_;
  QByteArray png_;
};

// Alerts that never show and are never answered.
class SilentAlerts final : public platform::WindowAlertPresenter {
 public:
  std::unique_ptr<platform::OpenWindowAlert> open(QWidget&, const platform::WindowAlert&, Answer) override {
    return nullptr;
  }
};

inline const char* const kWords[] = {"Summer", "Night",  "River", "Golden", "Morning", "Echo",   "Velvet",
                                     "Paper",  "Ocean",  "Neon",  "Silver", "Garden",  "Shadow", "Winter",
                                     "Fire",   "Stone",  "Lights", "Desert", "Café",   "Blue"};

// A history of `entries` plays, newest a minute ago, spread over two years; artwork on
// most entries from `artworkBase` (none when empty).
inline void writeHistory(ModelContext& context, int entries, const std::string& artworkBase) {
  std::mt19937 random(entries);
  const auto now = platform::toStoreDate(std::chrono::system_clock::now());
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::hours(24 * 730));
  const auto step = span / entries;
  constexpr int wordCount = sizeof(kWords) / sizeof(kWords[0]);
  for (int i = 0; i < entries; ++i) {
    const std::string artist = std::string(kWords[random() % wordCount]) + " " + kWords[random() % wordCount];
    const std::string title = std::string(kWords[random() % wordCount]) + " " + kWords[random() % wordCount] + " " +
                              std::to_string(random() % 100);
    const int station = static_cast<int>(random() % kStations);
    const auto heardAt = now - std::chrono::minutes(1) - step * i;
    auto track = PlayedTrack::make(PlayedTrack::Fields{
        .displayTitle = artist + " \u2013 " + title,
        .artist = artist,
        .title = title,
        .stationName = "Station " + std::to_string(station),
        .firstHeardAt = heardAt,
        .sequenceNumber = entries - i,
        .source = i % 3 == 0 ? TrackTitleSource::recognized : TrackTitleSource::stationMetadata,
        .isrc = i % 3 == 0 ? std::optional("ISRC" + std::to_string(i)) : std::nullopt,
        .deviceName = i % 7 == 0 ? "Laptop" : "Desk",
    });
    if (!artworkBase.empty() && i % 5 != 0) {
      track->setArtworkURLString(artworkBase + "album" + std::to_string(random() % kAlbums) + ".png");
    }
    if (i % kFavoriteEvery == 0) track->setFavoritedAt(heardAt + std::chrono::minutes(3));
    context.insert(track);
  }
}

// A store file per size in a temporary folder, written once per run; the container is
// opened anew for each caller, so nothing of the writing stays in memory.
class HistoryStores {
 public:
  explicit HistoryStores(std::string artworkBase = {}) : artworkBase_(std::move(artworkBase)) {
    folder_ = std::filesystem::temp_directory_path() /
              ("tovalune-bench-history-" + std::to_string(::getpid()) + "-" + std::to_string(++instances()));
    std::filesystem::create_directories(folder_);
  }
  ~HistoryStores() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::shared_ptr<ModelContainer> open(int entries) {
    const auto path = folder_ / ("history-" + std::to_string(entries) + ".sqlite");
    const bool exists = std::filesystem::exists(path);
    if (!exists) {
      auto writer = ModelContainer::open(ModelConfiguration::onDisk(path));
      if (!writer.ok()) return nullptr;
      writeHistory((*writer)->mainContext(), entries, artworkBase_);
      if (!(*writer)->mainContext().save().ok()) return nullptr;
    }
    auto opened = ModelContainer::open(ModelConfiguration::onDisk(path));
    return opened.ok() ? std::move(*opened) : nullptr;
  }

 private:
  static int& instances() {
    static int count = 0;
    return count;
  }
  std::string artworkBase_;
  std::filesystem::path folder_;
};

// The ratio of `value` to the figure of the same name at `baselineSize` (the benchmarks
// run smallest size first; the last run of a size is its final one).
inline double ratioToBaseline(const std::string& name, int size, int baselineSize, double value) {
  static std::map<std::string, double> baselines;
  if (size == baselineSize) baselines[name] = value;
  const auto found = baselines.find(name);
  return found != baselines.end() && found->second > 0 ? value / found->second : 0;
}

}  // namespace tovalune::bench
