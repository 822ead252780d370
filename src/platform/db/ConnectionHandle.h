#pragma once

#include <cstdint>

// The engine handle a host passes to a module across the library boundary. Host and module
// each carry their own copy of the engine, so the layout is plain C and versioned: a copy
// accepts a handle when magic, version and session name match, and then works directly on
// the native connection inside it.
extern "C" {

struct ConnectionHandle {
    std::uint32_t magic;     // valto::db::kConnectionHandleMagic
    std::uint32_t version;   // valto::db::kConnectionHandleVersion
    std::uint32_t size;      // sizeof(ConnectionHandle) of the copy that made it
    std::uint32_t reserved;
    char session[64];        // engine session name, NUL-terminated
    char driver[32];         // "SQLITE" (later "POSTGRESQL"), NUL-terminated
    char userName[128];      // USER NAME of the connection, NUL-terminated
    void* native;            // sqlite3* for the SQLite driver; owned by the copy that made it
};

} // extern "C"

namespace valto::db {
inline constexpr std::uint32_t kConnectionHandleMagic = 0x56444248u; // "VDBH"
inline constexpr std::uint32_t kConnectionHandleVersion = 1u;
} // namespace valto::db
