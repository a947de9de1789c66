#include "long_name_vfs.hpp"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace db {
namespace impl {
namespace {
char const journal_suffix[] = "-journal";
// What follows the start of the database's name in a journal's shorter name.
char const short_journal_ending[] = ".journal";
std::size_t const hash_digits = 16;

// FNV-1a, 64 bits.
std::uint64_t hash_of(std::string const& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char const c : text) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return hash;
}

// The VFS under this one: SQLite's default when this one was registered.
sqlite3_vfs* base_vfs = nullptr;

// A journal is opened under its shorter name where it has one; that name is
// kept after the base VFS's own part of the file, as the base VFS keeps the
// name it is given until the file is closed.
int open_file(sqlite3_vfs*, char const* name, sqlite3_file* file, int flags, int* out_flags) {
  if (name != nullptr && (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0) {
    try {
      std::string const shorter = journal_name_for(name);
      if (shorter != name) {
        if (shorter.size() > std::size_t(base_vfs->mxPathname)) {
          return SQLITE_CANTOPEN;
        }
        char* const kept = reinterpret_cast<char*>(file) + base_vfs->szOsFile;
        std::memcpy(kept, shorter.c_str(), shorter.size() + 1);
        return base_vfs->xOpen(base_vfs, kept, file, flags, out_flags);
      }
    } catch (std::bad_alloc const&) {
      return SQLITE_NOMEM;
    }
  }
  return base_vfs->xOpen(base_vfs, name, file, flags, out_flags);
}

int delete_file(sqlite3_vfs*, char const* name, int sync_folder) {
  try {
    return base_vfs->xDelete(base_vfs, journal_name_for(name).c_str(), sync_folder);
  } catch (std::bad_alloc const&) {
    return SQLITE_NOMEM;
  }
}

int access_file(sqlite3_vfs*, char const* name, int flags, int* result) {
  try {
    return base_vfs->xAccess(base_vfs, journal_name_for(name).c_str(), flags, result);
  } catch (std::bad_alloc const&) {
    return SQLITE_NOMEM;
  }
}

sqlite3_vfs* register_vfs() {
  static sqlite3_vfs vfs;
  if (sqlite3_initialize() != SQLITE_OK || (base_vfs = sqlite3_vfs_find(nullptr)) == nullptr) {
    return nullptr;
  }
  // The base VFS's other calls take this VFS as their own: they see its
  // application data, which is the base's.
  vfs = *base_vfs;
  vfs.pNext = nullptr;
  vfs.zName = "tamsel-long-names";
  vfs.szOsFile = base_vfs->szOsFile + base_vfs->mxPathname + 1;
  vfs.xOpen = &open_file;
  vfs.xDelete = &delete_file;
  vfs.xAccess = &access_file;
  return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? &vfs : nullptr;
}
}  // namespace

char const* long_name_vfs() {
  static sqlite3_vfs const* const vfs = register_vfs();
  return vfs ? vfs->zName : nullptr;
}

std::string journal_name_for(std::string const& path) {
  std::size_t const suffix = sizeof(journal_suffix) - 1;
  std::size_t const slash = path.rfind('/');
  std::size_t const start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t const length = path.size() - start;
  if (length <= suffix || path.compare(path.size() - suffix, suffix, journal_suffix) != 0) {
    return path;
  }
  std::string const folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  long const longest_name = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  std::size_t const longest = std::size_t(longest_name > 0 ? longest_name : NAME_MAX);
  if (length <= longest) {
    return path;
  }
  std::size_t const ending = 1 + hash_digits + sizeof(short_journal_ending) - 1;
  // The start of the database's name, cut before a character (never inside
  // a UTF-8 sequence).
  std::size_t end = start + std::min(length - suffix, longest > ending ? longest - ending : 0);
  while (end > start && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80) {
    --end;
  }
  char digits[hash_digits + 1];
  std::snprintf(digits, sizeof(digits), "%016llx", static_cast<unsigned long long>(hash_of(path)));
  return path.substr(0, end) + "." + digits + short_journal_ending;
}
}  // namespace impl
}  // namespace db
