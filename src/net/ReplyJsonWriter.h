/*
 * Offers one toJson overload per type, so the static type of the argument selects the layout and a
 * new reply body needs an overload of its own. The functions take their argument by const
 * reference, keep no state and return a finished string.
 */
#pragma once

#include "src/net/ReceiveDataBodyAllData.h"
#include "src/net/ReceiveDataBodyGetCode.h"
#include "src/net/ReceiveDataBodyGetHelpList.h"
#include "src/net/ReceiveDataBodyGetNewsList.h"
#include "src/net/ReceiveDataBodyGetTitleInfoList.h"
#include "src/net/ReceiveDataBodyLogin.h"
#include "src/net/ReceiveDataBodyRegister.h"
#include "src/net/ReceiveDataBodyUpdateAgreement.h"
#include "src/net/ReceiveDataBodyUpdateChapter.h"
#include "src/net/ReceiveDataBodyUpdateEvent.h"
#include "src/net/ReceiveDataBodyUpdateNickname.h"
#include "src/net/ReceiveDataBodyUpdateTutorial.h"
#include "src/net/ReceiveDataBodyUseCode.h"

#include "src/data/Letter.h"
#include "src/data/Still.h"
#include "src/data/Summary.h"

#include <string>

// Writes a reply body record as one JSON object, its records through
// RecordJsonWriter and its maps as objects keyed by the map key (id - 1):
// what the decode and call commands print, and what tests compare.
class ReplyJsonWriter {
public:
    // The two maps are written as "chapter_map" and "character_map", the four lists as arrays.
    static std::string toJson(const ReceiveDataBodyAllData& body);
    static std::string toJson(const ReceiveDataBodyGetCode& body);
    static std::string toJson(const ReceiveDataBodyGetHelpList& body);
    // An item with news id 7 appears under "6".
    static std::string toJson(const ReceiveDataBodyGetNewsList& body);
    // Includes the session id as plain text, so the output carries it wherever it is printed.
    static std::string toJson(const ReceiveDataBodyGetTitleInfoList& body);
    // Also includes the session id.
    static std::string toJson(const ReceiveDataBodyLogin& body);
    static std::string toJson(const ReceiveDataBodyRegister& body);
    static std::string toJson(const ReceiveDataBodyUpdateAgreement& body);
    static std::string toJson(const ReceiveDataBodyUpdateChapter& body);
    static std::string toJson(const ReceiveDataBodyUpdateEvent& body);
    static std::string toJson(const ReceiveDataBodyUpdateNickname& body);
    static std::string toJson(const ReceiveDataBodyUpdateTutorial& body);
    static std::string toJson(const ReceiveDataBodyUseCode& body);
    // From here on the arguments are single data records, not reply bodies.
    static std::string toJson(const Letter& body);
    static std::string toJson(const Still& body);
    static std::string toJson(const Summary& body);
};
