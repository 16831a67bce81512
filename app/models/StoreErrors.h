#pragma once

#include <stdexcept>
#include <string>

namespace larkspur::models {

// The store file cannot be opened: damaged, not a store, written by a newer version, or an
// unusable folder. The file is left where it is.
class StoreOpenError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A write or a save failed; everything pending in the context has been rolled back.
class StoreSaveError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A read failed as a whole (not one bad row).
class StoreReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One stored row cannot be read back (a FIFO list that does not decode, a type name no entry
// has). Bulk reads log and skip such a row; single-row reads throw this.
class RowDecodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace larkspur::models
