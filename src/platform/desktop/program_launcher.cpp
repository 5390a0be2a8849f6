/*
 * Starts a program detached through QProcess, with its arguments as a list, and reports any
 * failure as text.
 */
#include "platform/desktop/program_launcher.h"

#include <QProcess>
#include <QStringList>

namespace tovalune::platform {

std::optional<std::string> DetachedProcessLauncher::startDetached(const std::string& program,
                                                                  const std::vector<std::string>& arguments)
{
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    QStringList list;
    for (const auto& argument : arguments)
        list << QString::fromStdString(argument);
    process.setArguments(list);
    if (process.startDetached())
        return std::nullopt;
    const QString reason = process.errorString();
    // Falls back to a message naming the program when Qt gives no error text, so a failure never
    // comes back empty.
    return reason.isEmpty() ? "could not start " + program : reason.toStdString();
}

} // namespace tovalune::platform
