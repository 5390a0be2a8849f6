#pragma once

// The name of this computer as its owner sees it, stamped on history entries so that
// entries from several devices can be told apart.

#include <optional>
#include <string>

namespace tovalune::recognition {

// The pretty host name of /etc/machine-info ("Ana's Laptop"), else the host name; none
// when neither is set.
std::optional<std::string> localDeviceName();

}  // namespace tovalune::recognition
