/*
 * Brings a storage folder to the version a remote manifest describes, with one worker thread per
 * run. The run locks the folder, completes an interrupted commit, compares the local and remote
 * manifests, downloads what differs into a staging folder, checks size and checksum, and then
 * moves everything into place. Events go from the worker to the task queue, where the listeners
 * are called. Both sides share a Core, whose mutex guards what they both touch, while the progress
 * totals belong to the worker. A failed download commits nothing and keeps the good staged files,
 * so a retry fetches only the rest.
 */
#include "engine/net/AssetsManager.h"

#include "engine/core/PendingWork.h"
#include "engine/core/Trace.h"
#include "engine/io/FileUtils.h"
#include "engine/net/FileSink.h"
#include "engine/net/Sha256.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <system_error>
#include <unordered_map>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace engine {

namespace {
using Code = AssetsManager::EventCode;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// Upper bound for each timed wait of the worker. Cancelling only sets a flag and wakes no
// condition variable, so the waits have to end by themselves to notice it.
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// One flag for the whole process, shared by all managers.
std::atomic<bool>& pacedDelivery() {
    static std::atomic<bool> paced{false};
    return paced;
}

// Paced delivery: the worker waits until its event has reached the main
// thread; the delivery hands it the work token for its next step.
struct Handover {
    std::mutex mutex;
    std::condition_variable cv;
    bool delivered = false;
    PendingWork::Token next;
};

std::string withSlash(std::string path) {
    // An empty path stays empty instead of turning into "/", the root of the file system; run
    // reports it as a missing storage path.
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path;
}

std::string describeFailure(const HttpResponse& r, const std::string& url) {
    // A transport error takes precedence; the status is only worth reporting when the server did
    // answer, for example with 404.
    if (!r.error.empty()) return r.error + " (" + url + ")";
    return "the server answered " + std::to_string(r.status) + " for " + url;
}

// Holds an exclusive lock on a file for as long as it lives; the system
// drops it when the process dies, so a killed update never blocks the next.
class StorageLock {
public:
    explicit StorageLock(const std::string& path) {
        // The lock belongs to this open descriptor, so two managers in one process exclude each
        // other just as two processes do. The file itself stays behind after unlocking; only the
        // lock on it counts.
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            error_ = "cannot write " + path + ": " + std::strerror(errno);
        } else if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            error_ = "another update of this storage is running (" + path + ")";
            ::close(fd_);
            // held() reads this value, and it also keeps the destructor from closing the
            // descriptor a second time.
            fd_ = -1;
        }
    }
    ~StorageLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice and drop the lock while the other object still
    // counts on it.
    StorageLock(const StorageLock&) = delete;
    StorageLock& operator=(const StorageLock&) = delete;
    bool held() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};

// Flushes the file system that holds `dir` (one call instead of one fsync
// per downloaded file).
void syncFileSystem(const std::string& dir) {
    if (std::getenv("NOSYNC")) return;
    // syncfs takes any descriptor on the file system, so the folder itself serves. This is best
    // effort: when the folder cannot be opened, the function returns without telling the caller.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
}

// True when no folder on the way from `root` to `root + rel` is a symbolic
// link or a file, so that writing or removing there stays inside `root`.
bool staysInside(const std::string& root, const std::string& rel) {
    // For "a/b/c.png" this looks at root + "a" and root + "a/b". The last component is not looked
    // at, so callers check the file itself where it matters.
    for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1)) {
        std::string prefix = root + rel.substr(0, slash);
        struct stat st {};
        if (::lstat(prefix.c_str(), &st) != 0) return true; // the rest will be created as folders
        if (!S_ISDIR(st.st_mode)) return false;
    }
    return true;
}

bool isRegularFile(const std::string& path, int64_t* size = nullptr) {
    struct stat st {};
    // lstat does not follow links, so a link to a regular file gives false. The size is written
    // only on success.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (size) *size = static_cast<int64_t>(st.st_size);
    return true;
}

bool hasContent(const std::string& path, const Manifest::Asset& asset) {
    int64_t size = -1;
    // Comparing sizes first spares reading and hashing a file that cannot match.
    if (!isRegularFile(path, &size) || size != asset.size) return false;
    auto sha = Sha256::hexOfFile(path);
    return sha && *sha == asset.sha256;
}

// Removes empty folders from `dir` up to (not including) `root`.
void pruneEmptyFolders(const std::string& root, fs::path dir) {
    std::error_code ec;
    fs::path top = fs::path(root).lexically_normal();
    // With root "data/" and dir "data/a/b" the walk tries data/a/b and data/a, then stops at
    // "data", whose 4 characters are not more than the root's 5. A folder that is not empty, or
    // cannot be read, ends it earlier.
    while (!dir.empty() && dir.lexically_normal() != top && dir.string().size() > root.size()) {
        if (!fs::is_empty(dir, ec) || ec) return;
        fs::remove(dir, ec);
        dir = dir.parent_path();
    }
}

// Text of the commit marker, which parseRemovals reads back. The writer escapes the paths, and
// explicit lengths avoid relying on a terminating zero.
std::string jsonList(const std::vector<std::string>& items) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("remove");
    writer.StartArray();
    for (const auto& item : items)
        writer.String(item.data(), static_cast<rapidjson::SizeType>(item.size()));
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Identifies this boot of the machine; empty where the system does not say.
std::string bootId() {
    // Read as a stream: /proc files announce a size of 0.
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    // Stays empty when the file cannot be opened; commit then flushes the storage at once instead
    // of leaving a note for a later boot.
    std::string id;
    std::getline(in, id);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    return id;
}

// Text of the note that commit leaves and checkUnflushed reads: the boot of the commit and the
// paths it was to bring.
std::string jsonUnflushed(const std::string& boot, const std::vector<std::string>& paths) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("boot");
    writer.String(boot.data(), static_cast<rapidjson::SizeType>(boot.size()));
    writer.Key("paths");
    writer.StartArray();
    for (const auto& p : paths)
        writer.String(p.data(), static_cast<rapidjson::SizeType>(p.size()));
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::optional<std::vector<std::string>> parseRemovals(const std::string& json) {
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size()); // no recursion on hostile nesting
    if (doc.HasParseError() || !doc.IsObject()) return std::nullopt;
    if (!doc.HasMember("remove") || !doc["remove"].IsArray()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& v : doc["remove"].GetArray()) {
        // The list is accepted whole or not at all: one entry of the wrong type or with an invalid
        // path rejects it, because recoverCommit deletes files by these names.
        if (!v.IsString()) return std::nullopt;
        std::string path(v.GetString(), v.GetStringLength());
        if (!Manifest::isValidAssetPath(path)) return std::nullopt;
        out.push_back(std::move(path));
    }
    return out;
}

// One asset being downloaded; shared with the HTTP worker's callbacks.
struct Job {
    // The callbacks fill in the outcome fields, and the manager's thread reads them only after
    // taking the job out of Finished, whose mutex orders the two. `received` is read during the
    // transfer and is therefore atomic.
    Job(std::string p, Manifest::Asset a, const std::string& staged)
        : path(std::move(p)), asset(std::move(a)), sink(staged, staged + ".part") {}
    std::string path;
    Manifest::Asset asset;
    FileSink sink;
    std::atomic<int64_t> received{0};
    bool tooLarge = false;
    bool fileFailed = false;
    bool transferred = false; // complete and of the right size, checksum not yet checked
    bool ok = false;
    std::string error;
    HttpClient::RequestId id = 0;
};

// Queue from the transfer callbacks to downloadAll. It is held by shared_ptr because a callback
// may still arrive after a cancelled downloadAll has returned.
struct Finished {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::shared_ptr<Job>> jobs;
};
} // namespace

// State shared by the manager, its worker and the events already queued. Each of them holds a
// shared_ptr, so an event delivered after the manager's end still finds valid memory, sees `alive`
// false and calls nobody.
struct AssetsManager::Core : std::enable_shared_from_this<AssetsManager::Core> {
    std::string manifestPath;
    std::string storage; // ends with '/'
    std::string copyPath;
    std::string stagingDir;
    std::string filesDir;
    std::string markerPath;
    std::string targetPath;
    std::string unflushedPath;
    // The client and the queue are not owned; both have to outlive the worker that uses them.
    HttpClient* client = nullptr;
    TaskQueue* queue = nullptr;
    // Set by the manager's destructor and not reset, so a cancelled core does not run again.
    std::atomic<bool> cancelled{false};
    std::atomic<int> maxConcurrent{kDefaultMaxConcurrentTasks};
    // Worker: held while the run is under way and none of its events waits
    // for delivery.
    PendingWork::Token work;
    std::string baseUrl; // guarded by `mutex`

    // Locked because setBaseUrl may change the address during a run; each request uses the base in
    // force when it is started.
    std::string resolve(const std::string& address) const {
        std::lock_guard lock(mutex);
        return Manifest::resolveUrl(baseUrl, address);
    }

    mutable std::mutex mutex;
    bool alive = true;
    // Set in start, and cleared by the terminal event or by finishRun, whichever comes first.
    bool running = false;
    struct ListenerEntry {
        int id;
        int priority;
        Listener fn;
    };
    std::vector<ListenerEntry> listeners;
    int nextListenerId = 1;
    // Kept from a failed run for downloadFailedAssets().
    std::optional<Manifest> pendingLocal;
    // Set together with pendingLocal once a new version is found, and dropped after a successful
    // commit. While it is set, downloadFailedAssets can work without asking the server for
    // manifests.
    std::optional<Manifest> pendingRemote;
    bool pendingLocalIsCopy = false;
    std::vector<std::string> failed;
    std::map<std::string, std::string> verifiedStaged; // staged path -> the SHA-256 it was checked against

    // Progress of the current run (worker thread only).
    int64_t totalBytes = 0;
    int64_t doneBytes = 0;
    int totalFiles = 0;
    int doneFiles = 0;

    void emit(Code code, std::string assetId, std::string message, int64_t extraBytes = 0);
    void run(bool retryOnly);
    bool recoverCommit(std::string& error);
    void checkUnflushed();
    std::optional<Manifest> loadLocal(bool& isCopy, std::string& error) const;
    std::optional<HttpResponse> fetch(const std::string& url);
    bool downloadAll(std::vector<std::pair<std::string, Manifest::Asset>> jobs,
                     std::vector<std::string>& failedOut);
    bool commit(const Manifest& local, const Manifest& remote, const std::vector<std::string>& written,
                std::string& error);
    void finishRun();
};

// Runs on the worker and copies the totals into the event, so a listener sees the figures of that
// moment even if the worker has moved on. It must not be called with `mutex` held: a terminal code
// locks it here, and a paced delivery has to lock it on the other thread before this call can
// return.
void AssetsManager::Core::emit(Code code, std::string assetId, std::string message, int64_t extraBytes) {
    Event e;
    e.code = code;
    e.assetId = std::move(assetId);
    e.message = std::move(message);
    e.totalBytes = totalBytes;
    // With 1000 bytes in total, 600 done and 250 in flight this gives 850 and thus 85 percent. The
    // cap keeps the figure from passing 100.
    e.downloadedBytes = std::min(totalBytes, doneBytes + extraBytes);
    e.totalFiles = totalFiles;
    e.downloadedFiles = doneFiles;
    e.percentByFile =
        totalFiles > 0 ? 100.0f * static_cast<float>(doneFiles) / static_cast<float>(totalFiles) : 0.0f;
    // When there are no bytes to count, as with only empty files, the share of finished files
    // stands in and the division by zero is avoided.
    e.percent = totalBytes > 0 ? static_cast<float>(100.0 * static_cast<double>(e.downloadedBytes) /
                                                    static_cast<double>(totalBytes))
                               : e.percentByFile;
    const bool terminal = isTerminal(code);
    if (terminal) {
        std::lock_guard lock(mutex);
        // Cleared before the event is posted, so a listener that hears of the end can start the
        // next run from its callback.
        running = false; // the run is over for whoever hears this
    }
    std::shared_ptr<Handover> handover;
    // A terminal event is not waited for, as no further step of the run depends on its delivery.
    if (!terminal && pacedDelivery()) handover = std::make_shared<Handover>();
    queue->post([self = shared_from_this(), e = std::move(e), handover] {
        if (handover) {
            std::lock_guard lock(handover->mutex);
            // Made before the listeners run and before the `alive` check, so the waiting worker is
            // released even when nobody is left to call.
            handover->next = PendingWork::Token("content update " + self->storage);
            handover->delivered = true;
            handover->cv.notify_all();
        }
        // The listeners are called from a copy and without the mutex, so they may add or remove
        // listeners themselves; such changes count from the next event on.
        std::vector<ListenerEntry> entries;
        {
            std::lock_guard lock(self->mutex);
            if (!self->alive) return;
            entries = self->listeners;
        }
        if (Trace::enabled()) {
            TraceEvent t;
            // Rounded down: 2 of 3 files read as 66, and 100 appears only when all files are done.
            t.addJson("download", "{\"event\":" + std::to_string(static_cast<int>(e.code)) + ",\"percent\":" +
                                      std::to_string(static_cast<int>(std::floor(e.percentByFile))) + "}");
            Trace::emit(t);
        }
        // Lower priority values are called first; the stable sort keeps listeners of equal
        // priority in the order they were added.
        std::stable_sort(entries.begin(), entries.end(), [](const ListenerEntry& a, const ListenerEntry& b) {
            return a.priority < b.priority;
        });
        for (auto& entry : entries) {
            {
                std::lock_guard lock(self->mutex);
                if (!self->alive) return; // a listener dropped the manager
            }
            entry.fn(e);
        }
    });
    if (terminal) {
        work.finish();
    } else if (handover) {
        work.finish();
        std::unique_lock lock(handover->mutex);
        // The thread that should deliver the event may be in the manager's destructor, waiting to
        // join this worker. Testing `cancelled` at each timeout ends what would otherwise be a
        // deadlock.
        while (!handover->delivered && !cancelled)
            handover->cv.wait_for(lock, kPollInterval);
        if (handover->delivered) work = std::move(handover->next);
    }
}

// Sends a request through the client the core drives.
// NOLINTNEXTLINE(readability-make-member-function-const)
std::optional<HttpResponse> AssetsManager::Core::fetch(const std::string& url) {
    // Held by shared_ptr, since after a cancelled fetch the callback may still run when this stack
    // frame is gone.
    struct Waiter {
        std::mutex mutex;
        std::condition_variable cv;
        std::optional<HttpResponse> reply;
    };
    auto waiter = std::make_shared<Waiter>();
    HttpRequest request;
    request.url = url;
    auto id = client->sendOnWorker(std::move(request), [waiter](const HttpResponse& r) {
        std::lock_guard lock(waiter->mutex);
        waiter->reply = r;
        waiter->cv.notify_all();
    });
    std::unique_lock lock(waiter->mutex);
    // The wait returns false when the interval passed without a reply, and only then is
    // `cancelled` tested; a reply that has arrived wins over a cancellation.
    while (!waiter->cv.wait_for(lock, kPollInterval, [&] { return waiter->reply.has_value(); })) {
        if (cancelled) {
            // Released before cancelling, because the reply callback needs the same mutex and must
            // be able to finish meanwhile.
            lock.unlock();
            client->cancel(id);
            // Empty means cancelled and nothing else: a failed transfer still yields a response,
            // with its error. Callers therefore return without an event.
            return std::nullopt;
        }
    }
    return std::move(waiter->reply);
}

// Prefers the copy an earlier update left in the storage over the manifest the manager was given.
// isCopy tells run which one it got, because only the copy promises that every listed file is in
// the storage. `error` is meaningful only when nothing is returned, as a damaged copy may leave
// text in it.
std::optional<Manifest> AssetsManager::Core::loadLocal(bool& isCopy, std::string& error) const {
    auto& files = FileUtils::instance();
    if (auto text = files.readString(copyPath)) {
        if (auto m = Manifest::parse(*text, &error)) {
            isCopy = true;
            return m;
        }
        // A damaged copy: fall back to the given manifest.
    }
    isCopy = false;
    std::string path = files.fullPathForFilename(manifestPath);
    auto text = path.empty() ? std::nullopt : files.readString(path);
    if (!text) {
        error = "no local manifest at " + manifestPath;
        return std::nullopt;
    }
    auto m = Manifest::parse(*text, &error);
    if (!m) error = "local manifest " + path + " unreadable: " + error;
    return m;
}

// Moves files in the storage folder this manager owns.
// NOLINTNEXTLINE(readability-make-member-function-const)
bool AssetsManager::Core::recoverCommit(std::string& error) {
    // The marker decides: without it no commit was begun, and staged files stay for the run to
    // reuse. An ordinary commit ends here too, so the steps below serve both cases and have to
    // bear being repeated after stopping anywhere.
    auto marker = FileUtils::instance().readString(markerPath);
    if (!marker) return true;
    auto removals = parseRemovals(*marker);
    auto targetText = FileUtils::instance().readString(targetPath);
    std::optional<Manifest> target = targetText ? Manifest::parse(*targetText) : std::nullopt;
    if (!removals || !target) {
        // Both are written before the marker, so this is damage from outside.
        FileUtils::instance().removeDirectory(stagingDir);
        error = "the interrupted update's records are damaged; it was dropped";
        return false;
    }
    std::error_code ec;
    for (const auto& path : *removals) {
        // A path the target lists must stay, and one that leads through a link could delete
        // something outside the storage; both are passed over without failing the recovery.
        if (target->assets().count(path) || !staysInside(storage, path)) continue;
        std::string full = storage + path;
        // Removing a link deletes the link and not what it points to. Folders are left alone.
        if (isRegularFile(full) || fs::is_symlink(full, ec)) {
            fs::remove(full, ec);
            pruneEmptyFolders(storage, fs::path(full).parent_path());
        }
    }
    for (const auto& [path, asset] : target->assets()) {
        std::string staged = filesDir + path;
        if (!isRegularFile(staged)) continue; // unchanged, or moved already
        if (!staysInside(storage, path)) {
            error = "refused to write through a link: " + path;
            return false;
        }
        std::string full = storage + path;
        fs::create_directories(fs::path(full).parent_path(), ec);
        // Staging lies below the storage, so this replaces an old file in one step instead of
        // copying. On failure the marker stays, and the next run carries on with the files still
        // staged.
        if (std::rename(staged.c_str(), full.c_str()) != 0) {
            error = "cannot move " + path + " into place: " + std::strerror(errno);
            return false;
        }
    }
    // Written only after all moves, so the copy does not claim the new version while files are
    // still on their way. Staging goes last because it holds the marker that allows a repeat.
    if (!FileUtils::instance().writeAtomically(copyPath, *targetText)) {
        error = "cannot write the local manifest " + copyPath;
        return false;
    }
    FileUtils::instance().removeDirectory(stagingDir);
    return true;
}

// The order of the writes matters: first the note about unflushed files, then the target manifest,
// then the marker. recoverCommit needs the target as soon as a marker exists, and a failure before
// the marker leaves the stored assets as they were.
bool AssetsManager::Core::commit(const Manifest& local, const Manifest& remote,
                                 const std::vector<std::string>& written, std::string& error) {
    std::vector<std::string> removals;
    // Local assets a, b and c against remote a, c and d give the removal of b alone.
    for (const auto& [path, asset] : local.assets()) {
        if (!remote.assets().count(path)) removals.push_back(path);
    }
    auto& files = FileUtils::instance();
    // The new files are not forced to the disk here (that would cost as much
    // as the download). Instead the commit notes the boot it happened in and
    // what it wrote; a later run in another boot re-checks those files, as
    // a power cut may have lost what the system had not written yet.
    std::string boot = bootId();
    if (boot.empty()) {
        // Without a boot id a later run could not tell whether the machine restarted, so the flush
        // is paid for now and no note is written.
        syncFileSystem(storage);
    } else if (!written.empty() && !files.writeAtomically(unflushedPath, jsonUnflushed(boot, written))) {
        error = "cannot write " + unflushedPath;
        return false;
    }
    // From the marker on, an interrupted commit is completed by the next run.
    if (!files.writeAtomically(targetPath, remote.toJson()) ||
        !files.writeAtomically(markerPath, jsonList(removals))) {
        error = "cannot record the update in " + stagingDir;
        return false;
    }
    return recoverCommit(error);
}

// Rewrites the stored files and records this manager owns.
void AssetsManager::Core::checkUnflushed() { // NOLINT(readability-make-member-function-const)
    // Ends in one of three ways: same boot, flush and drop the note; another boot, check the noted
    // files and repair the records; no readable manifest copy, just drop the note. run calls it
    // before loadLocal, which must see the repaired copy.
    auto& files = FileUtils::instance();
    auto text = files.readString(unflushedPath);
    if (!text) return;
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(text->data(), text->size());
    bool valid = !doc.HasParseError() && doc.IsObject() && doc.HasMember("boot") && doc["boot"].IsString() &&
                 doc.HasMember("paths") && doc["paths"].IsArray();
    if (valid && bootId() == doc["boot"].GetString()) {
        // Same boot: whatever the system still holds reaches the disk now.
        syncFileSystem(storage);
        files.removeFile(unflushedPath);
        return;
    }
    auto copyText = files.readString(copyPath);
    auto copy = copyText ? Manifest::parse(*copyText) : std::nullopt;
    if (!copy) {
        // There is no list to repair here, and loadLocal will fall back to the given manifest.
        files.removeFile(unflushedPath);
        return;
    }
    // The machine restarted since the last update: a file it wrote may have
    // lost its content. Damaged files go, and the local manifest stops
    // listing them under its version, so the next check fetches them again.
    std::vector<std::string> damaged;
    if (valid) {
        for (const auto& v : doc["paths"].GetArray()) {
            if (!v.IsString()) continue;
            std::string path(v.GetString(), v.GetStringLength());
            auto it = copy->assets().find(path);
            // A path the copy does not list has no checksum to compare with, and one behind a link
            // is not the storage's own; neither can be judged.
            if (it == copy->assets().end() || !staysInside(storage, path)) continue;
            if (!hasContent(storage + path, it->second)) damaged.push_back(path);
        }
    }
    // An unreadable note does not say which files to check, so the copy is rewritten even though
    // `damaged` is empty in that case.
    if (!valid || !damaged.empty()) {
        Manifest repaired;
        // The suffix matters as much as the dropped entries: run stops when the versions are
        // equal, before it compares any asset. Version "1.4" becomes "1.4~damaged", which differs
        // from a remote "1.4", and so the comparison takes place.
        repaired.setVersion(copy->version() + "~damaged");
        repaired.setPackageUrl(copy->packageUrl());
        repaired.setRemoteManifestUrl(copy->remoteManifestUrl());
        repaired.setRemoteVersionUrl(copy->remoteVersionUrl());
        for (const auto& [path, asset] : copy->assets()) {
            if (std::find(damaged.begin(), damaged.end(), path) == damaged.end())
                repaired.addAsset(path, asset);
        }
        std::error_code ec;
        for (const auto& path : damaged)
            fs::remove(storage + path, ec);
        if (!files.writeAtomically(copyPath, repaired.toJson())) return; // checked again next time
    }
    files.removeFile(unflushedPath);
}

// Fetches the given assets, several at a time, into staging. A failed asset goes to failedOut and
// the others carry on; false is returned only for a cancelled run. Transfers end in callbacks,
// while hashing, counting and events happen on the calling thread.
bool AssetsManager::Core::downloadAll(std::vector<std::pair<std::string, Manifest::Asset>> todo,
                                      std::vector<std::string>& failedOut) {
    auto finished = std::make_shared<Finished>();
    std::unordered_map<std::string, std::shared_ptr<Job>> inFlight;
    size_t next = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    int64_t lastReported = -1;
    const Manifest& remote = *pendingRemote;

    auto startJob = [&](const std::string& path, const Manifest::Asset& asset) {
        auto job = std::make_shared<Job>(path, asset, filesDir + path);
        HttpRequest request;
        request.url = resolve(remote.assetUrl(path));
        request.bodySink = [job](long status, std::string_view chunk) {
            // Returning false refuses the chunk. The body of an error answer, such as a 404 page,
            // thus does not reach the asset's file.
            if (status < 200 || status >= 300) return false;
            // Tested before writing: with 900 of 1000 bytes written, a chunk of 200 is refused, so
            // a server cannot fill the disk beyond what the manifest announced.
            if (job->sink.written() + static_cast<int64_t>(chunk.size()) > job->asset.size) {
                job->tooLarge = true;
                return false;
            }
            if (!job->sink.write(chunk)) {
                job->fileFailed = true;
                return false;
            }
            // Relaxed order is enough, as the number only feeds the progress report and no other
            // data is read on the strength of it.
            job->received.store(job->sink.written(), std::memory_order_relaxed);
            return true;
        };
        // Copied before the request is moved away, because the callback needs it for its message.
        std::string url = request.url;
        job->id = client->sendOnWorker(std::move(request), [job, finished, url](const HttpResponse& r) {
            // A write failure is reported the same way during the transfer and at
            // close; close runs only once every other check has passed.
            if (job->fileFailed) { // NOLINT(bugprone-branch-clone)
                job->error = job->sink.error();
            } else if (job->tooLarge) {
                job->error =
                    "larger than the " + std::to_string(job->asset.size) + " bytes the manifest gives";
            } else if (!r.succeeded()) {
                job->error = describeFailure(r, url);
            } else if (job->sink.written() != job->asset.size) {
                job->error = "received " + std::to_string(job->sink.written()) +
                             " bytes, the manifest gives " + std::to_string(job->asset.size);
            } else if (!job->sink.close()) {
                job->error = job->sink.error();
            } else {
                job->transferred = true; // hashed on the manager's thread, off the transfers' one
            }
            // Done before the job is queued; from then on the sink belongs to the manager's
            // thread.
            if (!job->transferred) job->sink.discard();
            std::lock_guard lock(finished->mutex);
            finished->jobs.push_back(job);
            finished->cv.notify_all();
        });
        // A transfer that ends before this line only adds its job to Finished. The erase happens
        // later on this thread, so it cannot come before the insertion.
        inFlight.emplace(path, std::move(job));
    };

    while (next < todo.size() || !inFlight.empty()) {
        if (cancelled) {
            for (auto& [path, job] : inFlight)
                client->cancel(job->id);
            return false;
        }
        // Read in every round, so setMaxConcurrentTasks takes effect during a run. A lower limit
        // does not stop running transfers; new ones just wait until enough have ended.
        int limit = std::max(1, maxConcurrent.load());
        while (next < todo.size() && static_cast<int>(inFlight.size()) < limit) {
            startJob(todo[next].first, todo[next].second);
            ++next;
        }
        std::deque<std::shared_ptr<Job>> done;
        {
            std::unique_lock lock(finished->mutex);
            // Wakes for a finished job or after the interval, which also gives cancellation and
            // the timed progress report their turn.
            finished->cv.wait_for(lock, kPollInterval, [&] { return !finished->jobs.empty(); });
            // Taking the whole queue at once lets the callbacks go on adding jobs while these are
            // hashed.
            done.swap(finished->jobs);
        }
        for (auto& job : done)
            inFlight.erase(job->path);
        // Successors start before the checks below, so transfers go on meanwhile.
        while (next < todo.size() && static_cast<int>(inFlight.size()) < limit && !cancelled) {
            startJob(todo[next].first, todo[next].second);
            ++next;
        }
        for (auto& job : done) {
            if (job->transferred) {
                // Hashes what was written to the file rather than what came over the network, so a
                // fault on the way to the file is found too. Only a matching file is committed to
                // its staged name.
                auto sha = Sha256::hexOfFile(job->sink.tempPath());
                if (!sha || *sha != job->asset.sha256) {
                    job->error = sha ? "checksum mismatch" : "cannot read " + job->sink.tempPath();
                    job->sink.discard();
                } else if (!job->sink.commit(false)) {
                    job->error = job->sink.error();
                } else {
                    job->ok = true;
                }
            }
            if (job->ok) {
                ++doneFiles;
                doneBytes += job->asset.size;
                {
                    std::lock_guard lock(mutex);
                    // Lets a retry with this manager accept the staged file without hashing it
                    // again. The totals are already raised at this point, so both events below
                    // include the file.
                    verifiedStaged[job->path] = job->asset.sha256;
                }
                emit(Code::AssetUpdated, job->path, "");
                emit(Code::Progress, job->path, "");
            } else {
                failedOut.push_back(job->path);
                emit(Code::AssetFailed, job->path, job->error);
            }
        }
        auto now = std::chrono::steady_clock::now();
        // Paced runs report by file only: timed reports would differ from run to run.
        if (!pacedDelivery() && !inFlight.empty() && now - lastProgress >= kProgressInterval) {
            // Sums only transfers still in flight; finished ones have left the map and are part of
            // doneBytes, so no byte counts twice. Transfers at 100 and 250 bytes add 350 to the
            // report.
            int64_t partial = 0;
            for (auto& [path, job] : inFlight)
                partial += job->received.load(std::memory_order_relaxed);
            if (partial != lastReported) {
                lastReported = partial;
                // The event names whichever transfer comes first in the map, while its numbers
                // cover all of them.
                emit(Code::Progress, inFlight.begin()->first, "", partial);
            }
            lastProgress = now;
        }
    }
    return true;
}

// Covers the ways out of run that send no terminal event, such as a cancelled fetch. It cannot
// clear the flag of a following run, because start joins this thread before setting it again.
void AssetsManager::Core::finishRun() {
    std::lock_guard lock(mutex);
    running = false;
}

void AssetsManager::Core::run(bool retryOnly) {
    // Each way out below either has sent exactly one terminal event as its last act or is silent.
    // With retryOnly the manifests of the failed run are used again and the server is asked only
    // for assets.
    totalBytes = doneBytes = 0;
    totalFiles = doneFiles = 0;
    std::error_code ec;
    if (storage.empty()) {
        emit(Code::UpdateFailed, "", "no storage path given");
        return;
    }
    fs::create_directories(storage, ec);
    // Taken before anything in the folder is read or changed, and held until run returns. The
    // folder has to exist first, since the lock file lies in it.
    StorageLock lock(storage + kLockFile);
    if (!lock.held()) {
        emit(Code::UpdateFailed, "", lock.error());
        return;
    }
    std::string error;
    // Has to come before the local manifest is loaded: completing a commit moves files into place
    // and rewrites that manifest's copy.
    if (!recoverCommit(error)) {
        emit(Code::UpdateFailed, "", error);
        return;
    }
    checkUnflushed();

    Manifest local;
    bool localIsCopy = false;
    if (retryOnly) {
        std::lock_guard guard(mutex);
        if (!pendingRemote || !pendingLocal) return;
        local = *pendingLocal;
        localIsCopy = pendingLocalIsCopy;
    } else {
        auto loaded = loadLocal(localIsCopy, error);
        if (!loaded) {
            emit(Code::NoLocalManifest, "", error);
            return;
        }
        local = std::move(*loaded);

        // The version file is optional and saves fetching the full manifest when nothing is new.
        if (!local.remoteVersionUrl().empty()) {
            const std::string versionUrl = resolve(local.remoteVersionUrl());
            auto reply = fetch(versionUrl);
            if (!reply) return; // cancelled
            if (!reply->succeeded()) {
                emit(Code::ManifestDownloadFailed, kVersionId, describeFailure(*reply, versionUrl));
                return;
            }
            auto version = Manifest::parse(reply->body, &error, true);
            if (!version) {
                emit(Code::ManifestParseFailed, kVersionId, "version file: " + error);
                return;
            }
            emit(Code::Progress, kVersionId, "");
            if (version->version() == local.version()) {
                emit(Code::AlreadyUpToDate, "", "version " + local.version() + " is current");
                return;
            }
        }
        if (local.remoteManifestUrl().empty()) {
            // Without this address there is nothing to compare with, even if the version file
            // announced something new.
            emit(Code::ManifestDownloadFailed, kManifestId, "the local manifest names no remote manifest");
            return;
        }
        const std::string manifestUrl = resolve(local.remoteManifestUrl());
        auto reply = fetch(manifestUrl);
        if (!reply) return;
        if (!reply->succeeded()) {
            emit(Code::ManifestDownloadFailed, kManifestId, describeFailure(*reply, manifestUrl));
            return;
        }
        auto remote = Manifest::parse(reply->body, &error);
        if (!remote) {
            emit(Code::ManifestParseFailed, kManifestId, "remote manifest: " + error);
            return;
        }
        std::string copyName = fs::path(copyPath).filename().string();
        for (const auto& [path, asset] : remote->assets()) {
            // An asset of one of these names would be moved over the manager's own records at
            // commit. The rfind call with position 0 is a prefix test, so everything below the
            // staging folder is refused as well.
            if (path == copyName || path == kLockFile || path == kUnflushedFile ||
                path.rfind(std::string(kStagingFolder) + "/", 0) == 0) {
                emit(Code::ManifestParseFailed, kManifestId, "remote manifest: asset path reserved: " + path);
                return;
            }
        }
        // What the new manifest leaves out is kept from the old one.
        if (remote->packageUrl().empty()) remote->setPackageUrl(local.packageUrl());
        // After the commit this manifest is the local copy; with empty addresses the next update
        // could not find its server.
        if (remote->remoteManifestUrl().empty()) remote->setRemoteManifestUrl(local.remoteManifestUrl());
        if (remote->remoteVersionUrl().empty()) remote->setRemoteVersionUrl(local.remoteVersionUrl());
        emit(Code::Progress, kManifestId, "");
        // Tested again on the manifest itself, because there may be no version file, or it may
        // announce a version the manifest does not carry yet.
        if (remote->version() == local.version()) {
            emit(Code::AlreadyUpToDate, "", "version " + local.version() + " is current");
            return;
        }
        emit(Code::NewVersionFound, "", "version " + local.version() + " -> " + remote->version());
        // Locked only after the event above is out, since a paced emit waits for a delivery that
        // needs this mutex.
        std::lock_guard guard(mutex);
        pendingLocal = local;
        pendingRemote = std::move(*remote);
        pendingLocalIsCopy = localIsCopy;
        failed.clear();
    }
    const Manifest& remote = *pendingRemote; // only this thread changes it while running

    // What has to come: new or changed assets, and with our own copy as the
    // local manifest, listed ones that went missing from the storage.
    std::vector<std::pair<std::string, Manifest::Asset>> needed;
    for (const auto& [path, asset] : remote.assets()) {
        auto it = local.assets().find(path);
        // A path new to the local manifest or with a differing entry is needed. Entries only the
        // local manifest has are left to commit, which removes them.
        bool need = it == local.assets().end() || !(it->second == asset);
        if (!need && localIsCopy) {
            int64_t size = -1;
            // Compares presence and size only, which costs one lstat for each unchanged asset
            // instead of hashing the whole storage.
            need = !isRegularFile(storage + path, &size) || size != asset.size;
        }
        if (need) needed.emplace_back(path, asset);
    }
    std::set<std::string> neededPaths;
    for (const auto& item : needed)
        neededPaths.insert(item.first);

    // Staged files of an earlier run that are still wanted and intact are
    // kept; anything else in the staging folder goes.
    std::map<std::string, std::string> verified;
    {
        std::lock_guard guard(mutex);
        verified = verifiedStaged;
    }
    if (fs::is_directory(filesDir, ec)) {
        std::vector<fs::path> drop;
        for (auto it = fs::recursive_directory_iterator(filesDir, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec)) continue;
            std::string rel = fs::relative(it->path(), filesDir, ec).generic_string();
            // Anything that is not a wanted regular file is collected, links included; a leftover
            // "a.png.part" goes too unless an asset has that name. Deletion waits until the walk
            // is over, so the iterator does not meet a changing folder.
            if (!neededPaths.count(rel) || !it->is_regular_file(ec) || it->is_symlink(ec))
                drop.push_back(it->path());
        }
        for (const auto& p : drop)
            fs::remove(p, ec);
    }

    std::vector<std::pair<std::string, Manifest::Asset>> todo;
    for (const auto& [path, asset] : needed) {
        // The totals cover everything needed, staged or not: a retry with 8 of 10 files already
        // staged starts at 8 of 10 and not at 0 of 2.
        totalFiles += 1;
        totalBytes += asset.size;
        std::string staged = filesDir + path;
        std::string refusal;
        // Checked before any download, so a doomed update costs no traffic. recoverCommit repeats
        // the test, as the storage may change in between.
        if (!staysInside(storage, path)) {
            refusal = "the storage holds a link or a file on the way to " + path;
        } else if (fs::is_directory(fs::symlink_status(storage + path, ec))) {
            // It may hold what other manifests own (a title's folder): never replaced.
            refusal = "the asset " + path + " would replace a folder of the storage";
        }
        if (!refusal.empty()) {
            {
                std::lock_guard guard(mutex);
                // The inner block releases the mutex before the events, because the terminal one
                // locks it again and it is not recursive.
                failed = {path};
            }
            emit(Code::AssetFailed, path, refusal);
            emit(Code::UpdateFailed, "", refusal);
            return;
        }
        if (fs::is_directory(staged, ec)) fs::remove_all(staged, ec); // left by an older plan
        auto checked = verified.find(path);
        // The stored checksum must equal the one wanted now; a file verified for an earlier plan
        // may belong to another version of the asset.
        bool knownGood = checked != verified.end() && checked->second == asset.sha256;
        if (isRegularFile(staged) && (knownGood || hasContent(staged, asset))) {
            ++doneFiles;
            doneBytes += asset.size;
            continue;
        }
        // A wrong staged file has to go even if nothing is downloaded in its place: recoverCommit
        // moves every staged file the target lists, so it would replace the good one found in the
        // storage just below.
        fs::remove(staged, ec);
        if (hasContent(storage + path, asset)) { // already right (a copied tree, an earlier commit)
            ++doneFiles;
            doneBytes += asset.size;
            continue;
        }
        todo.emplace_back(path, asset);
    }
    if (cancelled) return;
    // Tells the listeners the totals before the first transfer, with what was already there
    // counted as done.
    emit(Code::Progress, "", "");

    std::vector<std::string> failedNow;
    if (!downloadAll(std::move(todo), failedNow)) return; // cancelled
    if (!failedNow.empty()) {
        {
            std::lock_guard guard(mutex);
            // The assets that did arrive stay in staging, and with the pending manifests kept,
            // downloadFailedAssets needs to fetch only the missing ones.
            failed = failedNow;
        }
        emit(Code::UpdateFailed, "",
             std::to_string(failedNow.size()) + " of " + std::to_string(totalFiles) + " assets failed");
        return;
    }
    std::vector<std::string> written;
    written.reserve(needed.size());
    for (const auto& item : needed)
        written.push_back(item.first);
    if (!commit(local, remote, written, error)) {
        emit(Code::UpdateFailed, "", error);
        return;
    }
    // Built before the reset below, which destroys the manifest `remote` refers to.
    std::string installed = "version " + remote.version() + " installed";
    {
        std::lock_guard guard(mutex);
        pendingLocal.reset();
        pendingRemote.reset(); // `remote` refers to it: not used below
        failed.clear();
        verifiedStaged.clear();
    }
    emit(Code::UpdateFinished, "", installed);
}

bool AssetsManager::isTerminal(EventCode code) {
    // These codes end a run: emit clears `running` and finishes the work token for them.
    // AssetFailed is not among them, because the other downloads go on after it. A new code that
    // ends a run has to be added here.
    return code == Code::NoLocalManifest || code == Code::ManifestDownloadFailed ||
           code == Code::ManifestParseFailed || code == Code::AlreadyUpToDate ||
           code == Code::UpdateFinished || code == Code::UpdateFailed;
}

AssetsManager::AssetsManager(std::string manifestPath, std::string storagePath, HttpClient& client,
                             TaskQueue& queue)
    : core_(std::make_shared<Core>()) {
    core_->manifestPath = std::move(manifestPath);
    core_->storage = withSlash(std::move(storagePath));
    // The copy takes the file name of the given manifest: "res/game.manifest" with storage
    // "/data/up" gives "/data/up/game.manifest". The trailing slash added just above is what lets
    // these paths be joined as plain strings.
    core_->copyPath = core_->storage + fs::path(core_->manifestPath).filename().string();
    core_->stagingDir = core_->storage + kStagingFolder + "/";
    core_->filesDir = core_->stagingDir + "files/";
    core_->markerPath = core_->stagingDir + "commit";
    core_->targetPath = core_->stagingDir + "manifest.json";
    core_->unflushedPath = core_->storage + kUnflushedFile;
    core_->client = &client;
    core_->queue = &queue;
}

std::shared_ptr<AssetsManager> AssetsManager::create(std::string manifestPath, std::string storagePath) {
    return std::make_shared<AssetsManager>(std::move(manifestPath), std::move(storagePath));
}

AssetsManager::~AssetsManager() {
    {
        // From here on queued events return without calling anybody. The mutex is released before
        // the join, since the worker needs it to finish.
        std::lock_guard lock(core_->mutex);
        core_->alive = false;
        core_->listeners.clear();
    }
    core_->cancelled = true;
    std::lock_guard lock(workerMutex_);
    // Returns once the worker notices `cancelled`, after at most a poll interval in its waits, or
    // after the hashing or file moves it is busy with.
    if (worker_.joinable()) worker_.join();
}

int AssetsManager::addListener(Listener listener, int priority) {
    std::lock_guard lock(core_->mutex);
    // Ids count upwards and are not reused, so an old id cannot remove a newer listener.
    int id = core_->nextListenerId++;
    core_->listeners.push_back({id, priority, std::move(listener)});
    return id;
}

void AssetsManager::removeListener(int id) {
    std::lock_guard lock(core_->mutex);
    auto& l = core_->listeners;
    l.erase(std::remove_if(l.begin(), l.end(), [id](const Core::ListenerEntry& e) { return e.id == id; }),
            l.end());
}

void AssetsManager::start(bool retryOnly) {
    std::lock_guard lock(workerMutex_);
    {
        std::lock_guard guard(core_->mutex);
        // A call during a run is ignored, not queued.
        if (core_->running || !core_->alive) return;
    }
    // The previous run has announced its end; its thread is on its way out.
    if (worker_.joinable()) worker_.join();
    {
        std::lock_guard guard(core_->mutex);
        // Set only after the join, because the old thread clears this flag in its finishRun. For
        // the same reason the mutex is not held while joining.
        core_->running = true;
    }
    // Taken before the thread exists, so the work is already on record when this function returns.
    core_->work = PendingWork::Token("content update " + core_->storage);
    worker_ = std::thread([core = core_, retryOnly] {
        core->run(retryOnly);
        core->finishRun();
        core->work.finish();
    });
}

void AssetsManager::update() {
    start(false);
}

bool AssetsManager::downloadFailedAssets() {
    {
        std::lock_guard guard(core_->mutex);
        // pendingRemote is also kept when the commit failed, so a retry is possible then even if
        // no asset is listed as failed.
        if (core_->running || !core_->pendingRemote) return false;
    }
    start(true);
    return true;
}

void AssetsManager::setBaseUrl(std::string url) {
    std::lock_guard lock(core_->mutex);
    core_->baseUrl = std::move(url);
}

void AssetsManager::setPacedDelivery(bool paced) {
    pacedDelivery() = paced;
}

void AssetsManager::setMaxConcurrentTasks(int count) {
    // At least one, since a limit of zero would let no transfer start.
    core_->maxConcurrent = std::max(1, count);
}

bool AssetsManager::isRunning() const {
    // Already false when the listeners hear the terminal event, although the thread may still be
    // winding up.
    std::lock_guard lock(core_->mutex);
    return core_->running;
}

std::vector<std::string> AssetsManager::failedAssets() const {
    // Returns a copy, as the worker may replace the list at any time. It is cleared when a new
    // version is found or the update succeeds.
    std::lock_guard lock(core_->mutex);
    return core_->failed;
}

const std::string& AssetsManager::storagePath() const {
    // Set once in the constructor, so it is read without the mutex; unless empty it ends with a
    // slash.
    return core_->storage;
}

std::string AssetsManager::localManifestCopyPath() const {
    return core_->copyPath;
}

} // namespace engine
