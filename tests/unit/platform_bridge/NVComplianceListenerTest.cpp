/*
 * Drives a listener that holds four optional callbacks, and the static dispatch that accepts an
 * integer address from outside. Each callback appends its name to a vector, so a test sees both
 * which callbacks ran and in what order. The process-wide listener and the live pointer outlast a
 * single test, so the fixture resets both after each one.
 */
#include "src/platform/NVComplianceListener.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::NVComplianceListener;
using Event = NVComplianceListener::Event;

class NVComplianceListenerTest : public ::testing::Test {
protected:
    // The stored lambdas refer to locals of the test that just ended, so they must be gone before
    // another test can reach the shared listener.
    void TearDown() override {
        NVComplianceListener::setLive(nullptr);
        NVComplianceListener::processListener().clearCallbacks();
    }

    // The callbacks keep a reference to seen, so the vector must outlive their last call.
    static void setAll(NVComplianceListener& listener, std::vector<std::string>& seen) {
        listener.setCallbackAgree([&seen] { seen.emplace_back("agree"); });
        listener.setCallbackCancel([&seen] { seen.emplace_back("cancel"); });
        listener.setCallbackDecline([&seen] { seen.emplace_back("decline"); });
        listener.setCallbackDismiss([&seen] { seen.emplace_back("dismiss"); });
    }
};

TEST_F(NVComplianceListenerTest, EachEntryRunsItsOwnCallback) {
    std::vector<std::string> seen;
    NVComplianceListener listener;
    setAll(listener, seen);
    listener.OnDismiss();
    listener.OnAgree();
    listener.OnDecline();
    listener.OnCancel();
    EXPECT_EQ(seen, (std::vector<std::string>{"dismiss", "agree", "decline", "cancel"}));
}

TEST_F(NVComplianceListenerTest, UnsetCallbacksAreSkipped) {
    int agreed = 0;
    NVComplianceListener listener;
    listener.setCallbackAgree([&] { ++agreed; });
    listener.OnCancel();
    listener.OnDecline();
    listener.OnDismiss();
    listener.OnAgree();
    EXPECT_EQ(agreed, 1);
}

TEST_F(NVComplianceListenerTest, CopiedCallbacksRunOnTheCopy) {
    std::vector<std::string> seen;
    NVComplianceListener source;
    setAll(source, seen);
    NVComplianceListener& shared = NVComplianceListener::processListener();
    shared.copyCallbacksFrom(source);
    // Emptying the source before the calls shows that the copy holds functions of its own.
    source.clearCallbacks();
    shared.OnDecline();
    source.OnDecline();
    EXPECT_EQ(seen, std::vector<std::string>{"decline"});
}

TEST_F(NVComplianceListenerTest, DispatchAcceptsOnlyTheLiveListenersAddress) {
    std::vector<std::string> seen;
    NVComplianceListener& shared = NVComplianceListener::processListener();
    setAll(shared, seen);
    NVComplianceListener other;
    setAll(other, seen);

    EXPECT_FALSE(NVComplianceListener::dispatch(shared.address(), Event::Agree)) << "nothing is live yet";
    NVComplianceListener::setLive(&shared);
    // Only an exact match with the live address passes: neither a real listener that is not live
    // nor an address a few bytes off will do.
    const std::int64_t forged[] = {0, -1, other.address(), shared.address() + 8, shared.address() - 1};
    for (std::int64_t address : forged) {
        EXPECT_FALSE(NVComplianceListener::isLive(address));
        EXPECT_FALSE(NVComplianceListener::dispatch(address, Event::Agree)) << address;
    }
    EXPECT_TRUE(seen.empty());

    EXPECT_TRUE(NVComplianceListener::dispatch(shared.address(), Event::Cancel));
    NVComplianceListener::setLive(nullptr);
    // The listener still exists and still has its callbacks; the refusal comes from the live
    // pointer alone.
    EXPECT_FALSE(NVComplianceListener::dispatch(shared.address(), Event::Agree)) << "a stale address";
    EXPECT_EQ(seen, std::vector<std::string>{"cancel"});
}

TEST_F(NVComplianceListenerTest, CallbackMayClearItsOwnListener) {
    // The owner of the callback is typically destroyed by it.
    auto owner = std::make_shared<std::string>("scene state");
    NVComplianceListener& shared = NVComplianceListener::processListener();
    std::string seen;
    shared.setCallbackAgree([owner, &seen, &shared] {
        shared.clearCallbacks(); // destroys the stored function and its captures
        seen = *owner;           // still valid: this runs from a copy
    });
    // The captured pointer is now the last owner, so clearing the callbacks would free the string
    // if a running copy did not hold it too.
    owner.reset();
    shared.OnAgree();
    EXPECT_EQ(seen, "scene state");
}

} // namespace
