#pragma once

#include "engine/core/Node.h"

#include <functional>
#include <memory>
#include <string>

class AdvGame;

// Plays the tickets of one chapter in order, each on a fresh stage, as the
// story play scene will once the front screens exist: the title's lists are
// handed to the interpreter, the script of each ticket is read from the
// downloaded content, and the next ticket starts when one ends (end, save
// point or ending). Main thread only.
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
    void update(float dt) override;

    // The ticket on stage (from firstTicket); 0 before the first and after the last.
    int currentTicket() const { return ticket_; }
    bool isFinished() const { return finished_; }
    AdvGame* game() const { return game_.get(); }

    // Called with the ticket number when a ticket starts, and with 0 when
    // the chapter is over or the reader left it (the settings panel's my
    // page or story map).
    std::function<void(int ticket)> onTicket;

    // Puts `ticket` on a fresh stage; finish ends the chapter.
    void startTicket(int ticket);
    void finish();

private:
    Chapter chapter_;
    int ticket_ = 0;
    bool finished_ = false;
    bool switching_ = false;
    std::shared_ptr<engine::Node> stage_;
    std::unique_ptr<AdvGame> game_;
};
