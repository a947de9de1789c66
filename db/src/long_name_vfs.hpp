// SQLite's access to files, with room for the rollback journal of a
// database whose name is as long as the file system allows.
#ifndef DB_LONG_NAME_VFS_HPP
#define DB_LONG_NAME_VFS_HPP

#include <string>

namespace db {
namespace impl {
// The name of an SQLite VFS, registered on the first call, that passes
// every call to the default VFS, except that a rollback journal whose name
// ("<database>-journal") is longer than its folder's file system takes is
// kept beside the database as journal_name_for says. Every run opens its
// databases through it, so that a journal left by a run that stopped is
// found by the next. Never throws; returns nullptr (SQLite's default VFS)
// when the VFS cannot be registered.
char const* long_name_vfs();

// The file that stands for path: path itself, or, for a journal whose last
// part is longer than the file system of its folder takes, the start of
// the database's name followed by "." and 16 hexadecimal digits of a hash
// of path, and ".journal", in the same folder. The hash keeps the journals
// of two databases whose long names begin alike apart.
std::string journal_name_for(std::string const& path);
}  // namespace impl
}  // namespace db

#endif
