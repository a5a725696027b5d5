// The game's permission table: what it opens to pages, and that the shell knows each of it.

#include "client/permission_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "client/lib.h"
#include "shell/bridge/operations.h"

namespace velkaris::client {
namespace {

TEST(PermissionTableTest, HoldsTheOperationsOfTheFourteenFamiliesWithALocalAndASiteGrant) {
  std::set<std::string> names;
  std::set<std::string> families;
  for (const auto& entry : kPermissionTable) {
    names.emplace(entry.operation);
    families.emplace(entry.operation.substr(0, entry.operation.find('|')));
    EXPECT_EQ(entry.grants[0].page, PageKind::kLocal) << entry.operation;
    EXPECT_EQ(entry.grants[1].page, PageKind::kRemote) << entry.operation;
    for (const auto& grant : entry.grants) EXPECT_EQ(grant.window_pattern, "main");
  }
  EXPECT_EQ(names.size(), kPermissionTable.size()) << "an operation is listed twice";
  EXPECT_EQ(families, (std::set<std::string>{"app", "dialog", "event", "global_shortcut", "image",
                                             "menu", "notification", "path", "positioner",
                                             "resources", "shell", "tray", "webview", "window"}));
  const auto set = permission_set();
  EXPECT_EQ(set->allowed_count(), kPermissionTable.size());
  EXPECT_EQ(set->denied_count(), 0u);
}

TEST(PermissionTableTest, EveryPermittedOperationExistsAndSomeRefusedOnesAreNamedToo) {
  const auto& table = shell::bridge::operation_table();
  for (const auto& entry : kPermissionTable) {
    EXPECT_TRUE(table.contains(entry.operation)) << entry.operation;
  }
  const auto set = permission_set();
  for (const char* refused :
       {"window|set_fullscreen", "window|show", "window|close", "window|hide", "webview|set_zoom",
        "app|hide", "global_shortcut|unregister_all", "shell|execute"}) {
    EXPECT_TRUE(shell::bridge::is_named_operation(refused)) << refused;
    EXPECT_FALSE(set->allows_somewhere(refused)) << refused;
  }
}

}  // namespace
}  // namespace velkaris::client
