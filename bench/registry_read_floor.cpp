// The least a command that reads the registry can cost as a whole process:
// it opens the registry file as the commands do and counts one key's values,
// nothing else (no card, no C++ library). bench/vm_timing_inside.sh times it
// beside `tessalyctl status` and `wpa_cli status`. Not a test.
//
//   registry_read_floor REGISTRY_FILE
#include <sqlite3.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
    std::printf(
        "Usage: registry_read_floor REGISTRY_FILE\n"
        "Opens the registry file and prints how many values its first key holds.\n");
    return argc == 2 ? 0 : 2;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "registry_read_floor: cannot open %s\n", argv[1]);
    sqlite3_close_v2(db);
    return 1;
  }
  sqlite3_stmt* count = nullptr;
  int values = -1;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM reg_values WHERE key_id = 1", -1, &count, nullptr) == SQLITE_OK &&
      sqlite3_step(count) == SQLITE_ROW) {
    values = sqlite3_column_int(count, 0);
  }
  sqlite3_finalize(count);
  sqlite3_close_v2(db);
  if (values < 0) {
    std::fprintf(stderr, "registry_read_floor: %s is not a registry\n", argv[1]);
    return 1;
  }
  std::printf("%d\n", values);
  return 0;
}
