/*
 * Implements the command interpreter. Each line goes through ExecuteCommand, which first takes in
 * any pending slot change through FollowSlot. PickCommand then chooses a row of CommandTable by
 * keyword, and that row's member function is called with the whole line. Commands find parameters
 * through the config's descriptors, read and write values through it, and print results on out and
 * argument errors on err. The output and input formats are atomics set by hex and decimal and read
 * whenever an integer is printed or parsed; ParamNameList is shared with completion.
 */
#include "knobctl.h"

#include <cstdlib>
#include <cstring>

#include "argumentscanner.h"
#include "commandfiles.h"
#include "integertext.h"
#include "paramlink/configlink.h"
#include "paramlink/ctimeval.h"
#include "slotfollower.h"
#include "texthelpers.h"
#include "tovikconfig/descriptors.h"

Config* ActiveConfig = nullptr;
// Rebuilt by ListParamNames at construction and again by FollowSlot after a slot's model changes.
std::vector<std::string> ParamNameList;

namespace {

// The prefix's length without the array's terminating NUL: 9 for "eParamID_".
const size_t kIdPrefixLength = sizeof kIdPrefix - 1;

} // namespace

// FindCommand and Help stop at the first row with a null help, so setdata, getdata and exit are
// reached only through PickCommand. A keyword with a trailing blank needs something after it:
// "set" alone matches no keyword and is an unknown command.
const CommandTableRow Knobctl::CommandTable[] = {
    // name, keywords, place in the search, command, help text
    {"set", {"set "}, 1, &Knobctl::Set, "<param_id_name> - Change a param value"},
    {"get", {"get "}, 2, &Knobctl::Get, "<param_id_name> - Display a param value"},
    {"describe", {"describe"}, 13, &Knobctl::Describe, "<param_id_name> - Display meta-data about a param"},
    {"dump", {"dump"}, 14, &Knobctl::Dump,
     "<param_id_name> - Display meta-data about a param and its current value"},
    {"watch", {"watch "}, 6, &Knobctl::Watch, "<param_id_name> - Watch for changes to a param"},
    {"unwatch", {"unwatch "}, 5, &Knobctl::Unwatch, "<param_id_name> - Stop watching a param"},
    {"iswatched", {"iswatched "}, 7, &Knobctl::IsWatched, "<param_id_name> - Determine if a param is being watched"},
    {"watches", {"watches"}, 8, &Knobctl::ListWatches, "Display a list of watched params"},
    {"params", {"params"}, 9, &Knobctl::ListParams, "Display a list of params"},
    {"source", {"source"}, 10, &Knobctl::Source, "<filename> - Run commands from a file"},
    {"hex", {"hex"}, 11, &Knobctl::Hex, "Input and display integer values in hexidecimal format"},
    {"decimal", {"decimal"}, 12, &Knobctl::Decimal, "Input and display integer values in decimal format"},
    {"timing", {"timing"}, 15, &Knobctl::Timing, "Run a timing test"},
    {"factory", {"factory"}, 16, &Knobctl::Factory, "Set param value to factory default"},
    {"clips", {"clips"}, 18, &Knobctl::Clips, "Run CLIPS"},
    {"help", {"usage", "help", "?"}, 17, &Knobctl::Help, "Display this text"},
    {"setdata", {"setdata "}, 3, &Knobctl::SetData, nullptr},
    {"getdata", {"getdata "}, 4, &Knobctl::GetData, nullptr},
    {"exit", {"exit"}, 19, &Knobctl::Exit, nullptr},
    {nullptr, {}, 0, nullptr, nullptr},
};

// Scans only the rows that have help, with an exact, case-sensitive comparison, so "setdata"
// yields null.
const CommandTableRow* FindCommand(const std::string& word)
{
    for (const CommandTableRow* row = Knobctl::CommandTable; row->help; ++row)
        if (word == row->name)
            return row;
    return nullptr;
}

// Every keyword of every row is tested as a substring, and unused keyword slots are null. A later
// row replaces the pick only with a strictly smaller place. Example: "unwatch x" holds both "watch
// " (place 6) and "unwatch " (place 5), so unwatch runs.
const CommandTableRow* PickCommand(const std::string& line)
{
    const CommandTableRow* picked = nullptr;
    for (const CommandTableRow* row = Knobctl::CommandTable; row->name; ++row)
        for (const char* keyword : row->keywords)
            if (keyword && (!picked || row->place < picked->place) && line.find(keyword) != std::string::npos)
                picked = row;
    return picked;
}

Knobctl::Knobctl(int, char**, Config* config, Config* eventsConfig, FILE* out, FILE* err)
    : _config(config),
      _eventsConfig(eventsConfig),
      _mapped(config && dynamic_cast<MappingConfig*>(config)),
      _outputFormat(kDecimalFormat),
      _inputFormat(kDecimalFormat),
      _out(out),
      _err(err)
{
    // Removes the listener and flushes both streams before std::exit, which does not unwind the
    // stack and so skips this object's destructor. SetExitHandler can replace it.
    _exitHandler = [this](int status) {
        if (_eventsConfig)
            _eventsConfig->RemoveEventListener(this);
        std::fflush(_out);
        std::fflush(_err);
        std::exit(status);
    };
    // Runs through the normal dispatch. FollowSlot does nothing yet because no follower is set,
    // and the line picks Decimal, which sets both formats.
    ExecuteCommand("decimal");
    // The config may be null (ConnectConfig can return true with a null config), so each use of
    // the events config is guarded.
    if (_eventsConfig)
        _eventsConfig->AddEventListener(this);
    ListParamNames();
}

void Knobctl::ListParamNames()
{
    // Cleared first, so a null config leaves completion with an empty list instead of stale names.
    ParamNameList.clear();
    if (!_config)
        return;
    const std::list<eParam_t> ids = _config->GetParamIDList();
    for (eParam_t id : ids) {
        ParamDescriptor* descriptor = _config->GetParamDescriptor(id);
        if (!descriptor)
            continue;
        const std::string name = descriptor->GetParamIDName();
        // Only a leading prefix is stripped: "eParamID_Gain" becomes "Gain", and a name without
        // the prefix is kept whole.
        ParamNameList.push_back(name.compare(0, kIdPrefixLength, kIdPrefix) == 0 ? name.substr(kIdPrefixLength)
                                                                                 : name);
    }
}

Knobctl::~Knobctl()
{
    // No event may reach this object once it is gone.
    if (_eventsConfig)
        _eventsConfig->RemoveEventListener(this);
}

int Knobctl::ExecuteCommand(const char* line)
{
    if (!line) {
        std::fprintf(_err, "command == NULL\n");
        return 0;
    }
    // Runs before the line is parsed, so the command sees the table for the slot's current model.
    FollowSlot();
    const std::string text(line);
    if (const CommandTableRow* command = PickCommand(text))
        return (this->*command->run)(text);
    // Reached only when no keyword matched. An empty line is a successful no-op; any other
    // unmatched text is reported on out and fails.
    if (text.empty())
        return 1;
    std::fprintf(_out, "Unknown command %s\n", line);
    return 0;
}

std::string Knobctl::FormatInteger(int value) const
{
    // 16 bytes hold the longest forms, "0xFFFFFFFF" and "-2147483648", plus the NUL. Hex prints
    // the value's unsigned bits, so -1 shows as 0xFFFFFFFF.
    char text[16];
    if (_outputFormat.load() == kHexOutputFormat)
        std::snprintf(text, sizeof text, "0x%X", unsigned(value));
    else
        std::snprintf(text, sizeof text, "%d", value);
    return text;
}

std::string Knobctl::EnumValueName(ParamDescriptor* descriptor, int value)
{
    // Any other descriptor yields an empty string, so ValueLine's line ends with a bare blank.
    EnumDescriptor* e = dynamic_cast<EnumDescriptor*>(descriptor);
    if (!e)
        return std::string();
    return "(" + e->GetEnumValueDescriptor(unsigned(value)).name + ")";
}

void Knobctl::ValueLine(ParamDescriptor* descriptor)
{
    const eParam_t id = descriptor->GetParamID();
    const std::string idName = descriptor->GetParamIDName();
    // Tried in the order integer, data, string. Data values print nothing, and a descriptor of any
    // other class prints nothing.
    if (dynamic_cast<IntegerDescriptor*>(descriptor)) {
        const int value = _config->GetIntegerValue(id);
        std::fprintf(_out, "%s == %s %s\n", idName.c_str(), FormatInteger(value).c_str(),
                     EnumValueName(descriptor, value).c_str());
    } else if (dynamic_cast<DataDescriptor*>(descriptor)) {
        // Bytes are not shown.
    } else if (dynamic_cast<StringDescriptor*>(descriptor)) {
        std::string value;
        _config->GetStringValue(id, value);
        std::fprintf(_out, "%s == \"%s\"\n", idName.c_str(), value.c_str());
    }
}

ParamDescriptor* Knobctl::FindParamByName(std::string& name)
{
    // The prefix is added only when the name contains it nowhere, not just when it lacks it at the
    // start. The caller's string is rewritten, so later messages show the full id name.
    if (name.find(kIdPrefix) == std::string::npos)
        name = kIdPrefix + name;
    ParamDescriptor* descriptor = _config->GetParamDescriptor(name);
    if (!descriptor)
        std::fprintf(_out, "Invalid paramID %s\n", name.c_str());
    return descriptor;
}

int Knobctl::MissingArgument(const char* command)
{
    std::fprintf(_err, "%s: missing argument\n", command);
    return 0;
}

ParamDescriptor* Knobctl::SecondWordParam(const std::vector<std::string>& words, const char* command,
                                          std::string& name)
{
    if (words.size() < 2) {
        MissingArgument(command);
        return nullptr;
    }
    name = words[1];
    return FindParamByName(name);
}

void Knobctl::SayRefusal(Config* config) const
{
    // A stored refusal reason wins. Only when there is none and the config reports no connection
    // is the not-connected line built.
    std::string why = LastWriteRefusal(config);
    if (why.empty() && config && !ConfigConnected(config))
        why = "config " + std::to_string(config->GetConfigID()) + " is not connected; nothing was sent";
    if (!why.empty())
        std::fprintf(_err, "%s\n", why.c_str());
}

void Knobctl::SayNoSuchParam(const std::string& idName) const
{
    // Both atomics are read without the table lock. The empty-slot message is used whenever a
    // follower exists and the last model taken in was 0.
    const SlotFollower* follower = _follower.load();
    if (follower && _slotEmpty.load())
        std::fprintf(_err, "no converter in slot %d\n", follower->Slot());
    else
        std::fprintf(_err, "config %d has no parameter %s\n", _config ? int(_config->GetConfigID()) : 0,
                     idName.c_str());
}

void Knobctl::SetFailed()
{
    std::fprintf(_out, "set failed\n");
    SayRefusal(_config);
}

int Knobctl::AssignInteger(ParamDescriptor* descriptor, int value)
{
    const eParam_t id = descriptor->GetParamID();
    // On refusal the read-back and the echo are skipped.
    if (!_config->SetIntegerValue(id, value)) {
        SetFailed();
        return 0;
    }
    // The value set stands when the store does not answer the read.
    _config->GetIntegerValue(id, value);
    std::fprintf(_out, "%s = %s\n", descriptor->GetParamIDName().c_str(), FormatInteger(value).c_str());
    return 1;
}

int Knobctl::AssignString(ParamDescriptor* descriptor, std::string value)
{
    const eParam_t id = descriptor->GetParamID();
    if (!_config->SetStringValue(id, value)) {
        SetFailed();
        return 0;
    }
    _config->GetStringValue(id, value);
    std::fprintf(_out, "%s = \"%s\"\n", descriptor->GetParamIDName().c_str(), value.c_str());
    return 1;
}

int Knobctl::Set(const std::string& line)
{
    const std::vector<std::string> words = TokenizeCommandLine(line);
    // The keyword may sit anywhere in the line, so the first token is checked. "reset x" picks set
    // by substring but returns 0 here with no message.
    if (words.empty() || words[0] != "set")
        return 0;
    std::string name;
    ParamDescriptor* descriptor = SecondWordParam(words, "set", name);
    if (!descriptor) {
        // With a name given, the lookup has already printed "Invalid paramID" on out, and
        // SayNoSuchParam adds the reason on err. Without a name, MissingArgument has already
        // reported on err.
        if (words.size() >= 2)
            SayNoSuchParam(name);
        else
            std::fprintf(_out, "set failed\n");
        return 0;
    }
    const bool isInteger = dynamic_cast<IntegerDescriptor*>(descriptor) != nullptr;
    const bool isData = dynamic_cast<DataDescriptor*>(descriptor) != nullptr;
    const bool isString = dynamic_cast<StringDescriptor*>(descriptor) != nullptr;
    if (!isInteger && !isData && !isString) {
        std::fprintf(_out, "Unknown Descriptor: %s\n", name.c_str());
        return 1;
    }
    // Data parameters are set with setdata; set accepts the name and returns success without
    // sending anything.
    if (isData)
        return 1;
    if (words.size() < 3)
        return NotSent("missing value for " + name);
    if (!isInteger) {
        // A second word is no part of the value: a value with blanks is
        // quoted whole.
        if (words.size() > 3)
            return NotSent("text after the value of " + name + ": " + words[3] +
                           " (a value with blanks goes in double quotes)");
        return AssignString(descriptor, words[2]);
    }
    // The rest of the line, as completion writes an item ("1 (Variable)").
    std::string text = words[2];
    // Words are rejoined with one blank each: tokens "1" and "(Variable)" become "1 (Variable)".
    // ReadIntegerText accepts that only for an enumeration whose item 1 has that name.
    for (size_t i = 3; i < words.size(); ++i)
        text += " " + words[i];
    // The input format is read once per command from the atomic that hex and decimal set.
    const IntegerText number = ReadIntegerText(text, _inputFormat.load(), descriptor);
    if (!number.taken)
        return NotSent("invalid value " + text + ": " + number.why);
    return AssignInteger(descriptor, number.value);
}

int Knobctl::NotSent(const std::string& why)
{
    std::fprintf(_out, "set failed\n");
    std::fprintf(_err, "set: %s\n", why.c_str());
    return 0;
}

int Knobctl::Get(const std::string& line)
{
    std::string name;
    if (!ScanArgumentWord(line, "get", name))
        return MissingArgument("get");
    ParamDescriptor* descriptor = FindParamByName(name);
    if (!descriptor)
        return 0;
    ValueLine(descriptor);
    return 1;
}

int Knobctl::SetData(const std::string& line)
{
    const std::vector<std::string> words = TokenizeCommandLine(line);
    // Same first-token check as in Set, since the keyword "setdata " also matches inside longer
    // words.
    if (words.empty() || words[0] != "setdata")
        return 0;
    std::string name;
    ParamDescriptor* descriptor = SecondWordParam(words, "setdata", name);
    if (!descriptor)
        return 0;
    if (!dynamic_cast<DataDescriptor*>(descriptor)) {
        std::fprintf(_out, "The descriptor for %s is not a DataDescriptor\n", name.c_str());
        return 1;
    }
    if (words.size() < 3)
        return MissingArgument("setdata");
    std::string bytes;
    // An unreadable data file returns 1 after its message, while a refused set returns 0.
    if (!read_file(words[2].c_str(), bytes)) {
        std::fprintf(_out, "unable to read data file %s\n", words[2].c_str());
        return 1;
    }
    if (!_config->SetDataValue(descriptor->GetParamID(), bytes)) {
        std::fprintf(_out, "setdata failed\n");
        SayRefusal(_config);
        return 0;
    }
    std::fprintf(_out, "%d bytes saved to %s\n", int(bytes.size()), name.c_str());
    return 1;
}

int Knobctl::GetData(const std::string& line)
{
    const std::vector<std::string> words = TokenizeCommandLine(line);
    std::string name;
    ParamDescriptor* descriptor = SecondWordParam(words, "getdata", name);
    if (!descriptor)
        return 0;
    // A non-data parameter ends as a success with no output.
    if (!dynamic_cast<DataDescriptor*>(descriptor))
        return 1;
    std::string bytes;
    // The value is fetched before the path argument is checked, so a missing path is reported only
    // after a successful read.
    if (!_config->GetDataValue(descriptor->GetParamID(), bytes)) {
        std::fprintf(_out, "getdata GetData failed\n");
        return 0;
    }
    if (words.size() < 3)
        return MissingArgument("getdata");
    const char* path = words[2].c_str();
    FILE* file = std::fopen(path, "w");
    if (!file) {
        std::fprintf(_out, "unable to write to %s\n", path);
        return 0;
    }
    // An empty value still creates or truncates the file, because fopen with "w" truncates.
    if (bytes.empty()) {
        std::fprintf(_out, "0 bytes written to %s\n", path);
    } else {
        const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
        // Only a write of zero bytes is reported as failing; a short write reports the count
        // actually written.
        if (written == 0)
            std::fprintf(_out, "unable to write %d bytes to %s\n", int(bytes.size()), path);
        else
            std::fprintf(_out, "%d bytes written to %s\n", int(written), path);
    }
    std::fclose(file);
    return 1;
}

int Knobctl::ListParams(const std::string&)
{
    // Prints full id names with their prefix, unlike ParamNameList.
    const std::list<eParam_t> ids = _config->GetParamIDList();
    for (eParam_t id : ids) {
        ParamDescriptor* descriptor = _config->GetParamDescriptor(id);
        if (descriptor)
            std::fprintf(_out, "%s - %s\n", descriptor->GetParamIDName().c_str(), descriptor->GetName().c_str());
    }
    return 1;
}

int Knobctl::Source(const std::string& line)
{
    std::string path;
    if (!ScanArgumentWord(line, "source", path))
        return MissingArgument("source");
    SourceFile(*this, path.c_str());
    return 1;
}

int Knobctl::Hex(const std::string&)
{
    _outputFormat = kHexOutputFormat;
    _inputFormat = kHexInputFormat;
    return 1;
}

int Knobctl::Decimal(const std::string&)
{
    _outputFormat = kDecimalFormat;
    _inputFormat = kDecimalFormat;
    return 1;
}

int Knobctl::Timing(const std::string& line)
{
    ArgumentScanner scanner(line);
    std::string name;
    std::int32_t start = 0;
    // Expects "timing <id name> <start>". The start is always read in decimal, whatever the input
    // format.
    if (!scanner.Literal("timing") || !scanner.Word(name) || !scanner.Integer(kDecimalFormat, start)) {
        std::fprintf(_err, "Incorrect number of arguments\n");
        return 0;
    }
    // Here the name is looked up as given, without adding the prefix, and an unknown name still
    // returns 1.
    ParamDescriptor* descriptor = _config->GetParamDescriptor(name);
    if (!descriptor) {
        std::fprintf(_err, "Invalid paramid %s\n", name.c_str());
        return 1;
    }
    const eParam_t id = descriptor->GetParamID();
    // The per-request figure divides whole milliseconds by 1000, so it prints 0 unless the loop
    // takes at least a second.
    const int kRequests = 1000;
    CTimeVal timer;
    timer.start();
    for (int i = 0; i < kRequests; ++i)
        _config->GetIntegerValue(id);
    timer.stop();
    long elapsed = timer.get_elapsed_ms();
    std::fprintf(_err, "Elapsed ms = %ld, per request %ld\n", elapsed, elapsed / kRequests);

    // The store sees start + 1, start, start + 1, ...
    std::uint32_t value = std::uint32_t(start);
    timer.start();
    for (int i = 0; i < kRequests; ++i) {
        // Stepping in uint32_t makes the +1 on the largest start wrap instead of overflowing a
        // signed int.
        value = i % 2 == 0 ? value + 1 : value - 1;
        _config->SetIntegerValue(id, std::int32_t(value));
    }
    timer.stop();
    elapsed = timer.get_elapsed_ms();
    std::fprintf(_err, "Elapsed ms = %ld, per request %ld\n", elapsed, elapsed / kRequests);
    return 1;
}

int Knobctl::Factory(const std::string& line)
{
    std::string name;
    if (!ScanArgumentWord(line, "factory", name))
        return MissingArgument("factory");
    ParamDescriptor* descriptor = FindParamByName(name);
    if (!descriptor)
        return 0;
    const eParam_t id = descriptor->GetParamID();
    // Integer and string defaults take the same set-and-echo path as set. Data has its own path,
    // so the echo shows only the byte count.
    if (IntegerDescriptor* integer = dynamic_cast<IntegerDescriptor*>(descriptor))
        return AssignInteger(descriptor, int(integer->GetFactoryDefault()));
    if (DataDescriptor* data = dynamic_cast<DataDescriptor*>(descriptor)) {
        std::string bytes = data->GetFactoryDefault();
        if (!_config->SetDataValue(id, bytes)) {
            SetFailed();
            return 0;
        }
        _config->GetDataValue(id, bytes);
        // name already carries the prefix here, since FindParamByName rewrote it.
        std::fprintf(_out, "%s = \"%d bytes\"\n", name.c_str(), int(bytes.size()));
        return 1;
    }
    if (StringDescriptor* string = dynamic_cast<StringDescriptor*>(descriptor))
        return AssignString(descriptor, string->GetFactoryDefault());
    // A descriptor of none of the three classes is a silent success.
    return 1;
}

int Knobctl::Help(const std::string& line)
{
    // Everything after the first blank is one argument. "help set" prints set's row, "help" and
    // "help " print every helped row, and "help set get" matches nothing.
    const size_t blank = line.find(' ');
    const bool hasArgument = blank != std::string::npos;
    const std::string argument = hasArgument ? line.substr(blank + 1) : std::string();
    bool printed = false;
    for (const CommandTableRow* row = CommandTable; row->help; ++row) {
        if (!hasArgument || argument.empty() || argument == row->name) {
            // Names of up to 7 characters get a second tab so the help texts line up: "watch" gets
            // two tabs, "iswatched" one.
            std::fprintf(_out, "%s\t%s%s.\n", row->name, std::strlen(row->name) <= 7 ? "\t" : "", row->help);
            printed = true;
        }
    }
    if (printed)
        return 1;
    std::string text = "No commands match `" + argument + "'.  Possibilties are:\n";
    int count = 0;
    for (const CommandTableRow* row = CommandTable; row->help; ++row) {
        // A newline goes before every sixth name after the first, giving rows of six; the 16
        // helped rows print as 6, 6 and 4.
        if (count > 0 && count % 6 == 0)
            text += "\n";
        text += row->name;
        text += "\t";
        ++count;
    }
    text += "\n";
    std::fputs(text.c_str(), _out);
    return 1;
}

int Knobctl::Clips(const std::string&)
{
    std::fprintf(_out, "clips command disabled\n\n");
    return 1;
}

int Knobctl::Exit(const std::string&)
{
    // Returns only when a replacement handler returns; the default ends the process.
    _exitHandler(0);
    return 1;
}
