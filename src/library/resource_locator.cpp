#include "library/resource_locator.h"

#include <QFile>

namespace tovalune {
namespace {

// Where the build puts the bundled files in Qt's resource system.
constexpr const char* kBundledFolder = ":/resources";
// Resource files are a few kilobytes; anything far larger is not one of ours.
constexpr qint64 kLargestResourceBytes = 4 * 1024 * 1024;

bool isPlainName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos && name != "." && name != "..";
}

}  // namespace

ResourceLocator ResourceLocator::bundled() { return ResourceLocator(QString::fromLatin1(kBundledFolder)); }

ResourceLocator ResourceLocator::inFolder(const std::filesystem::path& folder) {
  return ResourceLocator(QString::fromStdString(folder.string()));
}

std::optional<std::string> ResourceLocator::contents(std::string_view name, std::string_view extension) const {
  if (!isPlainName(name) || extension.find('/') != std::string_view::npos) return std::nullopt;
  const QString fileName = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) + u'.' +
                           QString::fromUtf8(extension.data(), static_cast<qsizetype>(extension.size()));
  QFile file(folder_ + u'/' + fileName);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  if (file.size() > kLargestResourceBytes) return std::nullopt;
  const QByteArray bytes = file.read(kLargestResourceBytes + 1);
  if (file.error() != QFileDevice::NoError || bytes.size() > kLargestResourceBytes) return std::nullopt;
  return bytes.toStdString();
}

}  // namespace tovalune
