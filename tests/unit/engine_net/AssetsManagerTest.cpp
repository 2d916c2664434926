/*
 * Checks that an update is all or nothing: storage keeps the old version whole until the new one
 * is complete, through dropped connections, bad manifests and a killed process. The usual path is
 * to publish a version, update, publish another or plant a disturbance, update again, then compare
 * events, stored files, local version and request counts. The counts show what was fetched and
 * what was reused, so clearRequests has to come before the run being measured. Some tests write by
 * hand the files that an interrupted run leaves, and one kills a real child process.
 */
#include "AssetsFixture.h"

#include "engine/core/PendingWork.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

using engine::AssetsManager;
using Code = engine::AssetsManager::EventCode;
using nettest::AssetsFixture;
using nettest::Content;
using nettest::drainUntil;
using nettest::readFile;
namespace fs = std::filesystem;

namespace {

// Repeatable content without a data file. Byte i is seed + i * 31 + i / 7, cut to a char: at i = 7
// that adds 217 + 1 = 218. Contents of one length with different seeds differ in every byte.
std::string bytes(size_t n, char seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(seed + static_cast<char>(i * 31 + i / 7));
    return s;
}

// The empty file is the edge case: it has to be listed, counted and created like the others
// although it has no bytes to download.
const Content kVersion1 = {
    {"images/top/bg.png", bytes(50000, 'a')},
    {"text/agreement2.zip", bytes(1200, 'b')},
    {"sound/se/se_001.mp3", bytes(9000, 'c')},
    {"text/empty.txt", ""},
};

// v2 changes one file, removes one, adds one and keeps two.
const Content kVersion2 = {
    {"images/top/bg.png", bytes(60000, 'd')},
    {"sound/se/se_001.mp3", bytes(9000, 'c')},
    {"text/empty.txt", ""},
    {"sound/bgm/bgm_501.mp3", bytes(70000, 'e')},
};

using AssetsManagerTest = AssetsFixture;

TEST_F(AssetsManagerTest, AFirstUpdateInstallsTheWholeTree) {
    publish("1", kVersion1);
    ASSERT_EQ(update(), static_cast<int>(Code::UpdateFinished)) << events.back().message;
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(storedContent(), kVersion1);
    EXPECT_EQ(localVersion(), "1");
    EXPECT_FALSE(fs::exists(storage / AssetsManager::kStagingFolder));

    EXPECT_EQ(events.front().code, Code::Progress); // the version file
    EXPECT_EQ(events.front().assetId, AssetsManager::kVersionId);
    ASSERT_TRUE(find(Code::NewVersionFound, ""));
    for (const auto& [path, content] : kVersion1) {
        EXPECT_TRUE(find(Code::AssetUpdated, path)) << path;
        EXPECT_TRUE(find(Code::Progress, path)) << path; // the loading screen watches these ids
    }
    const auto* last = find(Code::Progress, "text/empty.txt");
    ASSERT_TRUE(last);
    float previous = 0.0f;
    // Progress by file must not fall from one asset event to the next and must end at 100. Events
    // with an empty id or one starting with '@' are skipped, as they are not about an asset.
    for (const auto& e : events) {
        if (e.code != Code::Progress || e.assetId.empty() || e.assetId[0] == '@') continue;
        EXPECT_GE(e.percentByFile, previous);
        previous = e.percentByFile;
    }
    EXPECT_FLOAT_EQ(previous, 100.0f);
    EXPECT_FLOAT_EQ(events.back().percent, 100.0f);
    EXPECT_EQ(events.back().totalFiles, 4);
}

TEST_F(AssetsManagerTest, AnUnchangedVersionIsUpToDateWithoutFetchingTheManifest) {
    publish("1", kVersion1);
    ASSERT_EQ(update(), static_cast<int>(Code::UpdateFinished));
    // Cleared here so that the counts below belong to the second run alone; the version file is
    // all it may ask for.
    server.clearRequests();
    EXPECT_EQ(update(), static_cast<int>(Code::AlreadyUpToDate));
    EXPECT_EQ(server.requests("version.json"), 1);
    EXPECT_EQ(server.requests("manifest.json"), 0);
    EXPECT_EQ(storedContent(), kVersion1);
}

TEST_F(AssetsManagerTest, AnUpdateFetchesOnlyWhatChangedAndRemovesWhatWentAway) {
    publish("1", kVersion1);
    ASSERT_EQ(update(), static_cast<int>(Code::UpdateFinished));
    publish("2", kVersion2);
    server.clearRequests();
    ASSERT_EQ(update(), static_cast<int>(Code::UpdateFinished)) << events.back().message;
    EXPECT_EQ(storedContent(), kVersion2);
    EXPECT_EQ(localVersion(), "2");
    // bg.png changed and bgm_501.mp3 is new, one request each; the two files that kept their size
    // and checksum stay as they are, hence 2 in totalFiles.
    EXPECT_EQ(server.requests("images/top/bg.png"), 1);
    EXPECT_EQ(server.requests("sound/bgm/bgm_501.mp3"), 1);
    EXPECT_EQ(server.requests("sound/se/se_001.mp3"), 0);
    EXPECT_EQ(server.requests("text/empty.txt"), 0);
    EXPECT_EQ(events.back().totalFiles, 2);
}

TEST_F(AssetsManagerTest, AListedFileThatWentMissingIsFetchedAgain) {
    publish("1", kVersion1);
    ASSERT_EQ(update(), static_cast<int>(Code::UpdateFinished));
    // se_001.mp3 is the same in both versions, so comparing the two manifests would not list it;
    // only a look at the disk shows that it is gone.
    fs::remove(storage / "sound/se/se_001.mp3");
    publish("2", kVersion2);
    ASSERT_EQ(update(), static_cast<int>(Code::UpdateFinished));
    EXPECT_EQ(storedContent(), kVersion2);
}

// bg.png downloads completely while bgm_501.mp3 breaks off after 35000 of 70000 bytes. Nothing may
// reach the installed files until every asset is in, and the retry on the same manager then needs
// just the missing one.
TEST_F(AssetsManagerTest, ADroppedConnectionFailsTheUpdateAndARetryFinishesIt) {
    publish("1", kVersion1);
    ASSERT_EQ(update(), static_cast<int>(Code::UpdateFinished));
    publish("2", kVersion2);
    server.dropHalfWay("sound/bgm/bgm_501.mp3");
    server.clearRequests();

    auto manager = makeManager();
    ASSERT_EQ(runUntilDone(*manager), static_cast<int>(Code::UpdateFailed));
    ASSERT_TRUE(find(Code::AssetFailed, "sound/bgm/bgm_501.mp3"));
    EXPECT_EQ(manager->failedAssets(), std::vector<std::string>{"sound/bgm/bgm_501.mp3"});
    EXPECT_EQ(storedContent(), kVersion1) << "the old version stays whole";
    EXPECT_EQ(localVersion(), "1");

    server.dropHalfWay("sound/bgm/bgm_501.mp3", false);
    ASSERT_EQ(runUntilDone(*manager, true), static_cast<int>(Code::UpdateFinished)) << events.back().message;
    EXPECT_EQ(storedContent(), kVersion2);
    EXPECT_EQ(localVersion(), "2");
    EXPECT_EQ(server.requests("images/top/bg.png"), 1) << "a verified asset is not fetched again";
    EXPECT_EQ(server.requests("sound/bgm/bgm_501.mp3"), 2);
    EXPECT_FALSE(manager->downloadFailedAssets()) << "nothing left to retry";
}

// The retry starts from inside the listener, while the main queue is delivering UpdateFailed, so
// the manager must already accept a new run at that point. runUntilDone does not fit here, as it
// would stop at that first terminal event.
TEST_F(AssetsManagerTest, TheFailureEventCanAskForTheRetryAtOnce) {
    publish("1", kVersion1);
    server.dropHalfWay("images/top/bg.png");
    auto manager = makeManager();
    int retries = 0;
    manager->addListener([&](const AssetsManager::Event& e) {
        if (e.code != Code::UpdateFailed) return;
        server.dropHalfWay("images/top/bg.png", false);
        ++retries;
        EXPECT_TRUE(manager->downloadFailedAssets()); // as the loading screen does
    });
    manager->update();
    ASSERT_TRUE(drainUntil([&] { return !events.empty() && events.back().code == Code::UpdateFinished; }));
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(storedContent(), kVersion1);
}

TEST_F(AssetsManagerTest, AnAssetWithTheWrongChecksumIsRefused) {
    publish("1", kVersion1);
    ASSERT_EQ(update(), static_cast<int>(Code::UpdateFinished));
    publish("2", kVersion2);
    std::string tampered = kVersion2.at("images/top/bg.png");
    // One flipped bit leaves the size at 60000, so the size still matches and only the checksum
    // can refuse the file.
    tampered[100] ^= 1;
    server.put("images/top/bg.png", tampered);

    ASSERT_EQ(update(), static_cast<int>(Code::UpdateFailed));
    const auto* failure = find(Code::AssetFailed, "images/top/bg.png");
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->message.find("checksum"), std::string::npos) << failure->message;
    EXPECT_EQ(storedContent(), kVersion1);
    EXPECT_EQ(localVersion(), "1");
}

TEST_F(AssetsManagerTest, AnAssetOfTheWrongSizeIsRefused) {
    publish("1", kVersion1);
    // 1204 bytes are served where the manifest says 1200. As this is a first install, the refusal
    // leaves storage empty and without a version.
    server.put("text/agreement2.zip", kVersion1.at("text/agreement2.zip") + "more");
    ASSERT_EQ(update(), static_cast<int>(Code::UpdateFailed));
    EXPECT_TRUE(find(Code::AssetFailed, "text/agreement2.zip"));
    EXPECT_TRUE(storedContent().empty());
    EXPECT_EQ(localVersion(), "");
}

TEST_F(AssetsManagerTest, HostileAssetPathsAreRefusedBeforeAnythingIsWritten) {
    const char* hostile[] = {"../outside.txt", "/tmp/velmont-absolute.txt", "images/../../outside.txt"};
    for (const char* path : hostile) {
        // Size and checksum match the served bytes, so the path is what gets the manifest refused.
        // Seen from storage, "images/../../outside.txt" climbs to root/outside.txt, the place
        // looked at below.
        std::string sha = engine::Sha256::hexOf("evil");
        std::string manifest = R"({"version":"9","packageUrl":")" + server.url("") + R"(","assets":{")" +
                               path + R"(":{"size":4,"sha256":")" + sha + R"("}}})";
        server.put("manifest.json", manifest);
        server.put("version.json", R"({"version":"9"})");
        server.put(path, "evil");
        EXPECT_EQ(update(), static_cast<int>(Code::ManifestParseFailed)) << path;
        EXPECT_EQ(events.back().assetId, AssetsManager::kManifestId);
        EXPECT_FALSE(fs::exists(root / "outside.txt"));
        EXPECT_FALSE(fs::exists("/tmp/velmont-absolute.txt"));
        EXPECT_TRUE(storedContent().empty());
    }
}

TEST_F(AssetsManagerTest, ALinkInsideTheStorageIsNotFollowed) {
    fs::create_directories(storage);
    fs::create_directories(root / "elsewhere");
    // Followed, this link would send images/top/bg.png to elsewhere/top/bg.png, outside the
    // storage.
    fs::create_directory_symlink(root / "elsewhere", storage / "images");
    publish("1", kVersion1);
    EXPECT_EQ(update(), static_cast<int>(Code::UpdateFailed));
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
    EXPECT_EQ(localVersion(), "");
}

TEST_F(AssetsManagerTest, OnlyOneUpdateOfAStorageRunsAtATime) {
    publish("1", kVersion1);
    // The held file keeps the first run going while the second one tries. The server stops holding
    // after 15 seconds, so the second manager's refusal has to come within that time.
    server.hold("images/top/bg.png");
    auto first = makeManager();
    first->update();
    ASSERT_TRUE(drainUntil([&] { return server.requests("images/top/bg.png") > 0; }));
    // The second manager reports to its own list.
    engine::AssetsManager second(packaged.string(), storage.string(), client);
    std::vector<AssetsManager::Event> heard;
    second.addListener([&](const AssetsManager::Event& e) { heard.push_back(e); });
    second.update();
    ASSERT_TRUE(drainUntil([&] { return !heard.empty() && AssetsManager::isTerminal(heard.back().code); }));
    EXPECT_EQ(heard.back().code, Code::UpdateFailed);
    EXPECT_NE(heard.back().message.find("another update"), std::string::npos) << heard.back().message;
    server.release();
    // update() during a run is ignored; the first run goes on to its end.
    EXPECT_EQ(runUntilDone(*first), static_cast<int>(Code::UpdateFinished));
    EXPECT_EQ(storedContent(), kVersion1);
}

TEST_F(AssetsManagerTest, AnAssetNeverReplacesAFolderOfTheStorage) {
    // Another manifest's folder (a title's) where the new version has a file.
    fs::create_directories(storage / "c001/scripts");
    std::ofstream(storage / "c001/scripts/chapter_01_01.bin") << "title content";
    // The asset is a file named c001, where storage has a folder of that name; installing it would
    // take the title's content away.
    publish("1", {{"c001", "a file now"}});
    EXPECT_EQ(update(), static_cast<int>(Code::UpdateFailed));
    EXPECT_EQ(readFile(storage / "c001/scripts/chapter_01_01.bin"), "title content");
}

TEST_F(AssetsManagerTest, AStagedFileCheckedForAnotherVersionIsCheckedAgain) {
    publish("1", kVersion1);
    server.dropHalfWay("text/agreement2.zip");
    auto manager = makeManager();
    ASSERT_EQ(runUntilDone(*manager), static_cast<int>(Code::UpdateFailed));
    // bg.png is staged and known good for version 1. Version 2 changes it;
    // a stale staged copy of the same name must not be taken for it.
    server.dropHalfWay("text/agreement2.zip", false);
    Content next = kVersion1;
    // Also 50000 bytes long, so size alone cannot tell the staged copy of version 1 from the new
    // file; the other seed makes every byte differ.
    next["images/top/bg.png"] = bytes(50000, 'q');
    publish("2", next);
    ASSERT_EQ(runUntilDone(*manager), static_cast<int>(Code::UpdateFinished)) << events.back().message;
    EXPECT_EQ(storedContent(), next);
}

// manifest_a.json in the storage is the manager's own record of the installed version, and an
// asset of that name would land on it.
TEST_F(AssetsManagerTest, ReservedNamesCannotBeAssets) {
    publish("1", {{"manifest_a.json", "{}"}});
    EXPECT_EQ(update(), static_cast<int>(Code::ManifestParseFailed));
}

TEST_F(AssetsManagerTest, AnEmptyStoragePathIsRefused) {
    publish("1", kVersion1);
    // Built by hand because makeManager always passes the fixture's storage. The refusal comes
    // before the first request, as the count of zero shows.
    engine::AssetsManager manager(packaged.string(), "", client);
    std::vector<AssetsManager::Event> heard;
    manager.addListener([&](const AssetsManager::Event& e) { heard.push_back(e); });
    manager.update();
    ASSERT_TRUE(drainUntil([&] { return !heard.empty() && AssetsManager::isTerminal(heard.back().code); }));
    EXPECT_EQ(heard.back().code, Code::UpdateFailed);
    EXPECT_EQ(server.requests("version.json"), 0);
}

TEST_F(AssetsManagerTest, WithoutALocalManifestNothingHappens) {
    fs::remove(packaged);
    EXPECT_EQ(update(), static_cast<int>(Code::NoLocalManifest));
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(AssetsManagerTest, AnUnusableRemoteManifestIsReported) {
    // An empty string means that the file is not published and answers 404. Both files share the
    // two failure codes, so the asset id tells which one failed. Version 5 differs from the
    // packaged 0, which takes the last two cases past the version check to the manifest.
    struct Case {
        std::string version, manifest;
        Code expected;
        const char* asset;
    } cases[] = {
        {"", "", Code::ManifestDownloadFailed, AssetsManager::kVersionId},
        {"{not json", "", Code::ManifestParseFailed, AssetsManager::kVersionId},
        {R"({"version":"5"})", "", Code::ManifestDownloadFailed, AssetsManager::kManifestId},
        {R"({"version":"5"})", R"({"version":"5","assets":7})", Code::ManifestParseFailed,
         AssetsManager::kManifestId},
    };
    for (const auto& c : cases) {
        server.remove("version.json");
        server.remove("manifest.json");
        if (!c.version.empty()) server.put("version.json", c.version);
        if (!c.manifest.empty()) server.put("manifest.json", c.manifest);
        EXPECT_EQ(update(), static_cast<int>(c.expected)) << c.version << " / " << c.manifest;
        EXPECT_EQ(events.back().assetId, c.asset);
        EXPECT_FALSE(events.back().message.empty());
    }
}

TEST_F(AssetsManagerTest, AnInterruptedCommitIsCompletedByTheNextRun) {
    publish("1", kVersion1);
    ASSERT_EQ(update(), static_cast<int>(Code::UpdateFinished));
    publish("2", kVersion2);
    // The state a commit leaves when killed after recording itself and
    // moving part of the files: one changed file moved, one still staged.
    fs::path staging = storage / AssetsManager::kStagingFolder;
    // The next run has to move what is still staged, delete the paths listed under "remove" in the
    // commit file and take over the staged manifest as the local one.
    fs::create_directories(staging / "files/sound/bgm");
    std::ofstream(staging / "files/sound/bgm/bgm_501.mp3", std::ios::binary)
        << kVersion2.at("sound/bgm/bgm_501.mp3");
    std::ofstream(storage / "images/top/bg.png", std::ios::binary) << kVersion2.at("images/top/bg.png");
    engine::Manifest target = manifestOf("2", kVersion2);
    setUrls(target);
    std::ofstream(staging / "manifest.json") << target.toJson();
    std::ofstream(staging / "commit") << R"({"remove":["text/agreement2.zip"]})";
    server.clearRequests();

    // Not UpdateFinished: recovery comes first and makes the local version 2, which then equals
    // the server's.
    EXPECT_EQ(update(), static_cast<int>(Code::AlreadyUpToDate));
    EXPECT_EQ(storedContent(), kVersion2);
    EXPECT_EQ(localVersion(), "2");
    EXPECT_FALSE(fs::exists(staging));
}

TEST_F(AssetsManagerTest, AfterARestartTheLastUpdatesFilesAreCheckedAndRepaired) {
    publish("1", kVersion1);
    ASSERT_EQ(update(), static_cast<int>(Code::UpdateFinished));
    // What a power cut can leave: the update's note from an earlier boot,
    // and a file whose content never reached the disk.
    std::ofstream(storage / AssetsManager::kUnflushedFile)
        << R"({"boot":"another-boot","paths":["images/top/bg.png","text/agreement2.zip"]})";
    // Still 50000 bytes, so the size matches the manifest and only hashing the content finds the
    // damage.
    std::ofstream(storage / "images/top/bg.png", std::ios::binary) << std::string(50000, '\0');
    server.clearRequests();

    // Both sides are at version 1, yet the run must not end as up to date, since a noted file
    // fails its check.
    ASSERT_EQ(update(), static_cast<int>(Code::UpdateFinished)) << events.back().message;
    EXPECT_EQ(storedContent(), kVersion1);
    EXPECT_EQ(localVersion(), "1");
    EXPECT_EQ(server.requests("images/top/bg.png"), 1);
    EXPECT_EQ(server.requests("text/agreement2.zip"), 0) << "intact files stay";
    // The repair is an update of this boot, noted as such.
    EXPECT_EQ(readFile(storage / AssetsManager::kUnflushedFile).find("another-boot"), std::string::npos);
}

// A finished update leaves the note behind. The next run in the same boot has nothing to repair,
// so it reports up to date and deletes the note.
TEST_F(AssetsManagerTest, InTheSameBootTheNoteIsSimplyDropped) {
    publish("1", kVersion1);
    ASSERT_EQ(update(), static_cast<int>(Code::UpdateFinished));
    EXPECT_TRUE(fs::exists(storage / AssetsManager::kUnflushedFile));
    EXPECT_EQ(update(), static_cast<int>(Code::AlreadyUpToDate));
    EXPECT_FALSE(fs::exists(storage / AssetsManager::kUnflushedFile));
}

TEST_F(AssetsManagerTest, ListenersHearEventsByPriorityAndNothingAfterTheManagerIsGone) {
    publish("1", kVersion1);
    // Declared outside the block, as the listeners write to it for as long as the manager lives.
    std::vector<int> order;
    {
        auto manager = makeManager();
        manager->addListener([&](const AssetsManager::Event&) { order.push_back(2); }, 2);
        // Added later but with the lower number, so it must be heard first.
        int early = manager->addListener([&](const AssetsManager::Event&) { order.push_back(1); }, 1);
        ASSERT_EQ(runUntilDone(*manager), static_cast<int>(Code::UpdateFinished));
        ASSERT_GE(order.size(), 2u);
        EXPECT_EQ(order[0], 1);
        EXPECT_EQ(order[1], 2);
        manager->removeListener(early);
        order.clear();

        publish("2", kVersion2);
        events.clear();
        manager->update();
        // Destroyed while it runs: the update stops, the old version stays.
    }
    size_t heard = order.size();
    // Twenty turns of the queue over about 100 ms give a stray event time to show up; the count
    // must not move.
    for (int i = 0; i < 20; ++i) {
        engine::TaskQueue::main().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(order.size(), heard);
    for (int v : order)
        EXPECT_EQ(v, 2);
    // The destructor can fall before or after the commit, so both versions are allowed, but not a
    // mixture.
    Content stored = storedContent();
    EXPECT_TRUE(stored == kVersion1 || stored == kVersion2);
}

// A real kill: a child process runs the update and is killed half way; the
// next run resumes without fetching again what was complete and verified.
TEST_F(AssetsManagerTest, AKilledUpdateIsResumedWithoutRefetchingFinishedAssets) {
    publish("1", kVersion1);
    ASSERT_EQ(update(), static_cast<int>(Code::UpdateFinished));
    Content next = kVersion2;
    next["z/held.bin"] = bytes(5000, 'z'); // sorted last: the child is killed waiting for it
    publish("2", next);
    server.hold("z/held.bin");
    server.clearRequests();

    // posix_spawn takes char* arguments, hence the writable copies, which must live until the
    // call.
    std::string child = VELMONT_UPDATE_CHILD;
    std::string manifestArg = packaged.string();
    std::string storageArg = storage.string();
    char* argv[] = {child.data(), manifestArg.data(), storageArg.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, child.c_str(), nullptr, nullptr, argv, environ), 0);
    // The result is kept and asserted after the kill and waitpid, so a time-out here still leaves
    // no child running behind the test.
    bool reached = drainUntil([&] { return server.requests("z/held.bin") > 0; }, std::chrono::seconds(30));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(reached);
    EXPECT_EQ(storedContent(), kVersion1) << "killed before the commit: the old version is whole";
    EXPECT_EQ(localVersion(), "1");

    server.release();
    ASSERT_EQ(update(), static_cast<int>(Code::UpdateFinished)) << events.back().message;
    EXPECT_EQ(storedContent(), next);
    // The counts span the killed run and the resumed one: one request means that the child's
    // staged copy was used again, two that the held file had to be asked for anew.
    EXPECT_EQ(server.requests("images/top/bg.png"), 1);
    EXPECT_EQ(server.requests("sound/bgm/bgm_501.mp3"), 1);
    EXPECT_EQ(server.requests("z/held.bin"), 2);
}

} // namespace

// Content published with relative addresses works at whatever address it is
// served: the installed copy keeps them relative, so the next update comes
// from where the content has moved to.
TEST_F(AssetsManagerTest, RelativeAddressesFollowTheContentBase) {
    auto relative = [](engine::Manifest& m) {
        m.setPackageUrl("./");
        m.setRemoteManifestUrl("manifest.json");
        m.setRemoteVersionUrl("./version.json");
    };
    engine::Manifest first;
    first.setVersion("bootstrap");
    relative(first);
    // Replaces the packaged manifest from SetUp, whose addresses are absolute and would tie the
    // updates to one place.
    std::ofstream(packaged) << first.toJson();

    // Like publish, but with relative addresses and into a folder. Earlier files stay on the
    // server, so a request to the old place would succeed and show up in the counts.
    auto serve = [&](const std::string& folder, const std::string& version, const Content& content) {
        engine::Manifest m = manifestOf(version, content);
        relative(m);
        for (const auto& [path, data] : content)
            server.put(folder + path, data);
        server.put(folder + "manifest.json", m.toJson());
        server.put(folder + "version.json", m.toVersionJson());
    };
    serve("", "1", kVersion1);
    auto manager = makeManager();
    manager->setBaseUrl(server.url(""));
    ASSERT_EQ(runUntilDone(*manager), static_cast<int>(Code::UpdateFinished)) << events.back().message;
    EXPECT_EQ(storedContent(), kVersion1);

    serve("moved/", "2", kVersion2);
    auto next = makeManager();
    // The base has no closing slash here and has one in the first run; both must work as folders.
    next->setBaseUrl(server.url("moved"));
    ASSERT_EQ(runUntilDone(*next), static_cast<int>(Code::UpdateFinished)) << events.back().message;
    EXPECT_EQ(storedContent(), kVersion2);
    EXPECT_EQ(server.requests("moved/version.json"), 1);
    EXPECT_EQ(server.requests("moved/sound/bgm/bgm_501.mp3"), 1);
    EXPECT_EQ(server.requests("version.json"), 1); // only the first run asked the old place
}

// As the headless app host steps time: wait until no work is under way,
// then one turn of the main queue. Paced, every turn carries exactly one
// event, so the same update always spreads over the same frames.
TEST_F(AssetsManagerTest, PacedDeliveryHandsOverOneEventPerTurnOfTheMainQueue) {
    publish("1", kVersion1);
    // The switch belongs to the class, not to one manager, so it is turned off again after the
    // loop.
    AssetsManager::setPacedDelivery(true);
    auto manager = makeManager();
    events.clear();
    manager->update();
    std::vector<size_t> perTurn;
    for (int turn = 0; turn < 500 && (events.empty() || !isTerminal(events.back().code)); ++turn) {
        // Waiting for idle first means that the next event is already queued when the drain runs.
        // Without it a turn could come up empty and perTurn would hold a 0.
        ASSERT_TRUE(engine::PendingWork::waitIdle(std::chrono::seconds(10))) << "turn " << turn;
        const size_t before = events.size();
        engine::TaskQueue::main().drain();
        perTurn.push_back(events.size() - before);
    }
    AssetsManager::setPacedDelivery(false);
    drainUntil([&] { return !manager->isRunning(); });
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, Code::UpdateFinished);
    EXPECT_EQ(perTurn.size(), events.size());
    for (size_t n : perTurn)
        EXPECT_EQ(n, 1u);
    EXPECT_EQ(storedContent(), kVersion1);
}
