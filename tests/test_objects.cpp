// SPDX-License-Identifier: MIT
// The object list, the walk protocol and the box test.
#include <gtest/gtest.h>

#include <vector>

#include "assets/sprite_files.h"
#include "game/hooks.h"
#include "game/objects.h"

namespace {

using namespace skylance;

// Checks the list's invariants and returns its order.
std::vector<NODE*> list_order() {
  std::vector<NODE*> order;
  if (head_node == nullptr) return order;
  // The head has no predecessor and points to itself, so prev cannot be tested for null to find
  // the front.
  EXPECT_EQ(head_node->prev, head_node);
  for (NODE* n = head_node; n != nullptr; n = n->next) {
    if (n != head_node) {
      EXPECT_EQ(n->prev, order.back());
    }
    order.push_back(n);
    // Ends the walk if a broken link has made the list circular.
    if (order.size() > 100) break;
  }
  return order;
}

class ObjectList : public ::testing::Test {
 protected:
  // The successor is read before kill_object releases n. Turning the allocation failure off keeps
  // it from reaching the next test.
  void TearDown() override {
    for (NODE* n = head_node; n != nullptr; n = next_node) {
      next_node = n->next;
      kill_object(n);
    }
    set_fail_alloc(0);
  }
  // The tag goes into x, where the walk test's actions read it back. The result of new_node is not
  // checked, so call this only while allocation works.
  static NODE* make(std::int16_t tag) {
    NODE* n = new_node();
    n->x = tag;
    ins_node(n);
    return n;
  }
};

TEST_F(ObjectList, InsertKeepsHeadThenNewestToOldest) {
  NODE* a = make(1);
  EXPECT_EQ(head_node, a);
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(a->prev, a);
  NODE* b = make(2);
  NODE* c = make(3);
  // A new node goes in right behind the head, which stays first: a, then a b, then a c b.
  EXPECT_EQ(list_order(), (std::vector<NODE*>{a, c, b}));
}

TEST_F(ObjectList, ReleaseAnyPositionKeepsTheListWhole) {
  struct Case {
    const char* name;
    int release;  // index in the order head, newest, ..., oldest
    // These index by_tag, the order of creation, while release indexes the list order. For
    // "middle", 1 releases c from a, c, b, and {0, 1} leaves a and b.
    std::vector<int> left;
  };
  const Case cases[] = {
      {"head", 0, {2, 1}},
      {"middle", 1, {0, 1}},
      {"last", 2, {0, 2}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    NODE* a = make(1);
    NODE* b = make(2);
    NODE* c = make(3);  // order: a, c, b
    std::vector<NODE*> by_tag{a, b, c};
    std::vector<NODE*> order = list_order();
    kill_object(order[static_cast<std::size_t>(tc.release)]);
    std::vector<NODE*> expected;
    for (int i : tc.left) expected.push_back(by_tag[static_cast<std::size_t>(i)]);
    EXPECT_EQ(list_order(), expected);
    // Empties the list by hand, as each case needs its first node to become the head.
    TearDown();
  }
  NODE* only = make(1);
  kill_object(only);
  EXPECT_EQ(head_node, nullptr);
}

std::vector<std::int16_t> visited;
void remember(NODE* n) { visited.push_back(n->x); }
void remember_and_leave(NODE* n) {
  visited.push_back(n->x);
  kill_object(n);
}

TEST_F(ObjectList, SafeWalkSurvivesTheCurrentObjectReleasingItself) {
  NODE* a = make(1);
  NODE* b = make(2);
  NODE* c = make(3);
  NODE* d = make(4);  // order: a, d, c, b
  a->action = remember_and_leave;
  d->action = remember;
  c->action = remember_and_leave;
  b->action = remember;
  visited.clear();
  for (NODE *n = head_node, *saved = nullptr; n != nullptr; n = saved) {
    // Must come before the action, which may release n. Here a and c go during their own turns,
    // yet the walk still reaches d and b.
    saved = n->next;
    n->action(n);
  }
  EXPECT_EQ(visited, (std::vector<std::int16_t>{1, 4, 3, 2}));
  EXPECT_EQ(list_order(), (std::vector<NODE*>{d, b}));
}

TEST_F(ObjectList, AllocationFailsFromTheChosenCount) {
  // Counting starts at 1: two allocations succeed, the third and those after it fail.
  set_fail_alloc(3);
  NODE* first = new_node();
  NODE* second = new_node();
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(new_node(), nullptr);
  EXPECT_EQ(new_node(), nullptr);
  // These two were never inserted, so TearDown, which starts from head_node, would not find them.
  free_node(first);
  free_node(second);
}

// The field c picks the entry of head that gives a box its width sx and height sy. An 8 wide box
// at x 0 covers columns 0 to 7, so a neighbour at 8 only touches it and one at 7 overlaps.
TEST(Collision, TouchingBoxesDoNotCollideOverlappingOnesDo) {
  head[45].sx = 8;
  head[45].sy = 8;
  head[46].sx = 3;
  head[46].sy = 20;
  struct Case {
    std::int16_t x1, y1, c1, x2, y2, c2;
    int expected;
  };
  // Entry 46 is 3 wide and 20 high: at y -10 it ends just above a box whose top is 10, hence 0,
  // while at y 0 it reaches row 19, hence 1.
  const Case cases[] = {
      {0, 0, 45, 8, 0, 45, 0},     {0, 0, 45, 7, 0, 45, 1},      {0, 0, 45, 0, 8, 45, 0},
      {0, 0, 45, 0, 7, 45, 1},     {0, 0, 45, -8, 0, 45, 0},     {0, 0, 45, -7, -7, 45, 1},
      {10, 10, 45, 12, 0, 46, 1},  {10, 10, 45, 12, -10, 46, 0}, {10, 10, 45, 17, 12, 46, 1},
      {10, 10, 45, 18, 12, 46, 0},
  };
  for (const Case& tc : cases) {
    NODE a{};
    NODE b{};
    a.x = tc.x1, a.y = tc.y1, a.c = tc.c1;
    b.x = tc.x2, b.y = tc.y2, b.c = tc.c2;
    EXPECT_EQ(collision_detection(&a, &b), tc.expected) << tc.x2 << "," << tc.y2;
    EXPECT_EQ(collision_detection(&b, &a), tc.expected) << "swapped " << tc.x2 << "," << tc.y2;
  }
  // The table is global, so the sizes set here would otherwise remain for later tests.
  head[45] = {};
  head[46] = {};
}

}  // namespace
