/*
 * Checks how leases share an entry in the process-wide search path list of FileUtils: it stays
 * while some lease holds it and goes with the last one, unless it was there before. Every test
 * starts from a list with just "/content/" and leaves an empty one.
 */
#include "src/scenes/SearchPathLease.h"

#include "engine/io/FileUtils.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Compares whole strings, so the path asked for needs the closing slash with which the list stores
// it.
bool searched(const std::string& path) {
    const auto& paths = engine::FileUtils::instance().searchPaths();
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

class SearchPathLeaseTest : public testing::Test {
protected:
    void SetUp() override { engine::FileUtils::instance().setSearchPaths({"/content/"}); }
    void TearDown() override { engine::FileUtils::instance().setSearchPaths({}); }
};

TEST_F(SearchPathLeaseTest, ThePathStaysUntilTheLastHolderLetsGo) {
    // The next map is built before the one it replaces goes.
    auto leaving = std::make_unique<SearchPathLease>();
    leaving->acquire("/content/c001/images/map");
    EXPECT_TRUE(searched("/content/c001/images/map/"));
    EXPECT_EQ(engine::FileUtils::instance().searchPaths().back(), "/content/c001/images/map/")
        << "at the end";
    auto coming = std::make_unique<SearchPathLease>();
    // Spelled with the slash this time; it must count as the same path, or releasing `leaving`
    // would remove the entry.
    coming->acquire("/content/c001/images/map/");
    leaving.reset();
    EXPECT_TRUE(searched("/content/c001/images/map/"));
    coming.reset();
    EXPECT_FALSE(searched("/content/c001/images/map/"));
    EXPECT_TRUE(searched("/content/"));
}

TEST_F(SearchPathLeaseTest, APathThatWasThereBeforeIsNeverRemoved) {
    // Added directly and not through a lease, so the lease below must neither add it twice nor
    // take it out.
    engine::FileUtils::instance().addSearchPath("/content/c002/images/map");
    {
        SearchPathLease lease;
        lease.acquire("/content/c002/images/map");
    }
    EXPECT_TRUE(searched("/content/c002/images/map/"));
    auto count = std::count(engine::FileUtils::instance().searchPaths().begin(),
                            engine::FileUtils::instance().searchPaths().end(), "/content/c002/images/map/");
    EXPECT_EQ(count, 1);
}

TEST_F(SearchPathLeaseTest, AcquiringAnotherPathLetsGoOfTheFirst) {
    SearchPathLease lease;
    lease.acquire("/content/c001/images/map");
    // One lease holds one path at a time; the second acquire releases the first.
    lease.acquire("/content/c002/images/map");
    EXPECT_FALSE(searched("/content/c001/images/map/"));
    EXPECT_TRUE(searched("/content/c002/images/map/"));
}

} // namespace
