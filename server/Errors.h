// The server's two error types. A step that fails as part of the work (a message, a record, a
// form) hands back an engine::Result instead; these are for what cannot go on at all.
#pragma once

#include <stdexcept>

namespace catsrv {

// The server or an operator's command cannot be set going: a settings file, the data folder,
// a port, the console token, the design tables, a backup or restore. main() prints
// "catserver: <text>" and exits 1, so the text names the file or the port.
struct SetupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The database refused: it cannot be opened or a statement failed. Within a request the
// network side drops the connection with the text; at start it ends the program like a
// SetupError.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace catsrv
