/*
 * Makes the UUID text for a record identifier: random, without braces, in upper case.
 */
#include "platform/store/persistent_identifier.h"

#include <QUuid>

namespace tovalune::platform {

std::string makeUuidString() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

}  // namespace tovalune::platform
