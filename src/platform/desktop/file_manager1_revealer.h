#pragma once

// FileRevealer over the session bus: org.freedesktop.FileManager1.ShowItems, asynchronous.

#include <QDBusConnection>
#include <QObject>

#include "platform/desktop/file_revealer.h"

namespace tovalune::platform {

class FileManager1Revealer final : public QObject, public FileRevealer {
    Q_OBJECT

public:
    explicit FileManager1Revealer(QDBusConnection bus, QObject* parent = nullptr);

    // The token goes as ShowItems' startup id.
    void reveal(const std::filesystem::path& file, const std::optional<std::string>& activationToken,
                Completion done) override;

private:
    QDBusConnection bus_;
};

} // namespace tovalune::platform
