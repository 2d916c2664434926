#pragma once

#include "engine/core/Node.h"

#include <functional>
#include <memory>
#include <string>

class AdvGame;
class VelmontScene;

// The authors' direct chapter mode: plays tickets of one chapter from the
// downloaded content at hand, without the game server, on the story play
// scene (VelmontScene in local play): the chapter's route is the tickets
// firstTicket .. firstTicket + ticketCount - 1, each script on a fresh
// stage, with the scene's fades between them. Main thread only.
class ChapterPlayer : public engine::Node {
public:
    struct Chapter {
        int titleId = 1;
        int chapterId = 1;
        int firstTicket = 1;
        int ticketCount = 1;
    };

    static std::shared_ptr<ChapterPlayer> create(const Chapter& chapter);
    explicit ChapterPlayer(const Chapter& chapter);
    ~ChapterPlayer() override;

    void onEnter() override;

    // The ticket on stage (from firstTicket); 0 before the first and after the last.
    int currentTicket() const { return ticket_; }
    bool isFinished() const { return finished_; }
    // The interpreter of the ticket on stage, or null (also between tickets).
    AdvGame* game() const;

    // Called with the ticket number when a ticket starts, and with 0 when
    // the chapter is over or the reader left it (the settings panel's my
    // page or story map).
    std::function<void(int ticket)> onTicket;

    // Plays the chapter from `ticket` on; finish ends it.
    void startTicket(int ticket);
    void finish();

private:
    Chapter chapter_;
    int ticket_ = 0;
    bool finished_ = false;
    std::shared_ptr<VelmontScene> scene_;
};
