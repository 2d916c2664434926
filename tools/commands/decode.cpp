// velmont-tool decode: shows what the client makes of a document it reads.
#include "tools/ToolCommand.h"

#include "src/data/RecordJsonWriter.h"
#include "src/net/NetAPI.h"
#include "src/net/ReplyReport.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

namespace {

using Args = std::vector<std::string>;
using RecordPrinter = std::function<std::string(const rapidjson::Value&)>;

// Hides the record type behind one signature so that a single table can hold every printer. Each
// call starts from a fresh Record, so nothing carries over from an earlier value. Record needs a
// default constructor, a parseJson member and a matching RecordJsonWriter::toJson.
template <typename Record> RecordPrinter printerFor() {
    return [](const rapidjson::Value& value) {
        Record record;
        record.parseJson(value);
        return RecordJsonWriter::toJson(record);
    };
}

struct RecordType {
    const char* name;
    RecordPrinter print;
};

// The names are what the user types after "record", compared exactly, and typeList() prints them
// in this order. A new record type needs only a line here.
const std::vector<RecordType>& recordTypes() {
    static const std::vector<RecordType> types = {
        {"Chapter", printerFor<Chapter>()},
        {"Character", printerFor<Character>()},
        {"Title", printerFor<Title>()},
        {"Still", printerFor<Still>()},
        {"Letter", printerFor<Letter>()},
        {"Summary", printerFor<Summary>()},
        {"News", printerFor<News>()},
        {"Help", printerFor<Help>()},
        {"User", printerFor<User>()},
        {"UserCode", printerFor<UserCode>()},
        {"UserInfo", printerFor<UserInfo>()},
        {"UserFlagInfo", printerFor<UserFlagInfo>()},
        {"ChapterInfo", printerFor<ChapterInfo>()},
        {"StillInfo", printerFor<StillInfo>()},
        {"LetterInfo", printerFor<LetterInfo>()},
        {"TutorialInfo", printerFor<TutorialInfo>()},
        {"TitleInfo", printerFor<TitleInfo>()},
        {"EventInfo", printerFor<EventInfo>()},
    };
    return types;
}

std::string typeList() {
    std::string out;
    for (const auto& t : recordTypes()) {
        if (!out.empty()) out += ", ";
        out += t.name;
    }
    return out;
}

// FILE or "-" for standard input; false when it cannot be read. (stdio
// rather than iostreams: GCC's null-dereference warning trips on the latter.)
bool readInput(const std::string& file, std::string& out) {
    // Binary mode keeps the bytes as stored, so the byte offset in a parse error fits the file.
    FILE* in = file == "-" ? stdin : std::fopen(file.c_str(), "rb");
    if (!in) return false;
    char chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof(chunk), in)) > 0)
        out.append(chunk, n);
    // fread returns 0 both at the end of the file and on an error, and only ferror tells them
    // apart. It has to be asked before fclose. After a failure, out may hold the part that was
    // read.
    const bool ok = !std::ferror(in);
    // Standard input was not opened here, so it is not closed here.
    if (in != stdin) std::fclose(in);
    return ok;
}

// Parses `text` as one JSON document; prints a one-line reason when it is not.
bool parseDocument(const std::string& file, const std::string& text, rapidjson::Document& doc) {
    // The iterative parser keeps its state on the heap, so deeply nested input does not use up the
    // call stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (!doc.HasParseError()) return true;
    std::fprintf(stderr, "decode: %s: not JSON: %s (at byte %zu)\n", file.c_str(),
                 rapidjson::GetParseError_En(doc.GetParseError()), doc.GetErrorOffset());
    return false;
}

int decodeRecord(const Args& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: velmont-tool decode record TYPE FILE   (FILE may be -)\n");
        return 2;
    }
    const std::string& typeName = args[0];
    const std::string& file = args[1];
    // Points into the static table, so it stays valid after the loop. Null means that no name
    // matched.
    const RecordType* type = nullptr;
    for (const auto& t : recordTypes()) {
        if (typeName == t.name) type = &t;
    }
    if (!type) {
        std::fprintf(stderr, "decode: unknown record type '%s'; types: %s\n", typeName.c_str(),
                     typeList().c_str());
        return 2;
    }
    std::string text;
    if (!readInput(file, text)) {
        std::fprintf(stderr, "decode: cannot read %s\n", file.c_str());
        return 1;
    }
    rapidjson::Document doc;
    // parseDocument has already printed the reason.
    if (!parseDocument(file, text, doc)) return 1;
    if (!doc.IsObject()) {
        // The client ignores such a value, so the record keeps its defaults.
        std::fprintf(stderr, "decode: %s: not a JSON object; the record keeps its defaults\n", file.c_str());
    }
    // Runs for a non-object as well, after the warning, and the exit code is still 0.
    std::printf("%s\n", type->print(doc).c_str());
    return 0;
}

// A saved server reply, read by one operation's handler as the app reads it:
// envelope, body record, then the status decision.
int decodeReply(const Args& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: velmont-tool decode reply OPERATION FILE   (FILE may be -)\n");
        return 2;
    }
    std::string text;
    if (!readInput(args[1], text)) {
        std::fprintf(stderr, "decode: cannot read %s\n", args[1].c_str());
        return 1;
    }
    NetAPI::DecodedReply reply;
    // A false result is taken to mean that the operation name is unknown, hence the list of names
    // and the exit code 2.
    if (!NetAPI::decodeReply(args[0], true, text, reply)) {
        std::string names;
        for (const auto& n : NetAPI::operationNames())
            names += (names.empty() ? "" : ", ") + n;
        std::fprintf(stderr, "decode: unknown operation '%s'; operations: %s\n", args[0].c_str(),
                     names.c_str());
        return 2;
    }
    // Nothing was sent, so the request text is empty. The line comes from the same ReplyReport
    // function that the call command uses, so saved and live replies can be compared.
    std::printf("%s\n", ReplyReport::toJsonLine("", reply.calledBack, reply.condition,
                                                reply.envelope.errorCode, reply.bodyJson)
                            .c_str());
    // A reply that carries an error code also exits with 0, since decoding it worked; the code is
    // in the printed line.
    return 0;
}

// The run function gets the arguments without the kind's name and returns the process exit code.
struct DecodeKind {
    const char* name;
    std::function<int(const Args&)> run;
};

// One entry per kind of document; each gets the arguments after its name.
const std::vector<DecodeKind>& decodeKinds() {
    static const std::vector<DecodeKind> kinds = {
        {"record", decodeRecord},
        {"reply", decodeReply},
    };
    return kinds;
}

// Picks the handler by the first argument and passes on the rest: "record Chapter a.json" calls
// decodeRecord with "Chapter" and "a.json", which is why both handlers expect exactly two
// arguments.
int runDecode(const Args& args) {
    // Built up front because both error messages below list the kinds.
    std::string known;
    for (const auto& k : decodeKinds())
        known += std::string(known.empty() ? "" : ", ") + k.name;
    if (args.empty()) {
        std::fprintf(stderr, "usage: velmont-tool decode KIND ...   (kinds: %s)\n", known.c_str());
        return 2;
    }
    for (const auto& k : decodeKinds()) {
        if (args[0] == k.name) return k.run(Args(args.begin() + 1, args.end()));
    }
    std::fprintf(stderr, "decode: unknown kind '%s'; kinds: %s\n", args[0].c_str(), known.c_str());
    return 2;
}

} // namespace

VELMONT_TOOL_COMMAND(
    "decode",
    "decode record TYPE FILE | reply OPERATION FILE   print a record or a server reply as the "
    "client reads it (FILE may be -)",
    runDecode);
