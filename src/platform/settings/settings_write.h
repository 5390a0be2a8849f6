#pragma once

// When a change to the settings reaches their file.

namespace tovalune::platform {

enum class SettingsWrite {
    // Written and synced to the disk before the change call returns.
    now,
    // Written and synced soon on the store's own writer thread, in order with every other
    // change, so the caller does not wait for the disk. For frequent changes whose last
    // moments a crash may lose; a later `now` change or the store's end writes it at the
    // latest.
    inBackground,
};

}  // namespace tovalune::platform
