/*
 * Turns lines of text into calls on a PetLife and prints its state as one JSON object, so that a
 * run can be scripted and compared. A caller filters lines with isCommand, passes the rest to
 * apply and takes json whenever it wants a snapshot. The apply function splits the line into
 * words, converts the arguments and calls the model only if they are valid, so a refused line
 * leaves the life as it was. A small writer class builds the JSON text by appending members in
 * call order.
 */
#include "LifeTrace.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// The clock query is printed for these sequence values.
constexpr double traceDuration = 0.72;    // s
// Fixed inputs make the spriteClock values of two traces comparable: a difference then comes from
// the life itself.
constexpr double tracePersonality = 0.23; // s
constexpr double traceGaitCycles = 12;    // cycles per unit

// The words are views into the line and are valid only as long as its text is. Runs of blanks
// count as one separator, so "step  0.1 1" gives three words.
std::vector<std::string_view> split(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        // Trailing blanks leave start at the end of the line, where there is no word to add.
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Also strips a carriage return. The split breaks only at spaces and tabs, so "pet\r" would
// otherwise match no command.
std::string_view trimmed(std::string_view line)
{
    const auto first = line.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = line.find_last_not_of(" \t\r\n");
    return line.substr(first, last - first + 1);
}

// The whole word must be a number as strtod reads it ("nan", "inf" and "-1" included).
std::optional<double> number(std::string_view word)
{
    // strtod needs a terminating zero, which a view into a longer line does not have.
    const std::string text(word);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use: for "1.5x" that is the x, so the word is
    // refused. The empty word needs its own test, since there the stop position equals the end.
    if (text.empty() || end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

// Only these two spellings count; "true" or "01" refuses the whole command.
std::optional<bool> flag(std::string_view word)
{
    if (word == "0")
        return false;
    if (word == "1")
        return true;
    return std::nullopt;
}

// Names are written as given, without a check for duplicates, so a caller must use each name once.
class JsonObject {
public:
    JsonObject() { m_text = "{"; }

    void key(std::string_view name)
    {
        // The text starts as a single brace, so a length above 1 means a member is already there
        // and a comma is needed.
        if (m_text.size() > 1)
            m_text += ',';
        appendString(name);
        m_text += ':';
    }

    void number(std::string_view name, double value)
    {
        key(name);
        appendNumber(value);
    }

    // A missing value is written as null and not left out, so the set of names does not depend on
    // the state.
    void optionalNumber(std::string_view name, std::optional<double> value)
    {
        key(name);
        if (value)
            appendNumber(*value);
        else
            m_text += "null";
    }

    void integer(std::string_view name, long long value)
    {
        key(name);
        m_text += std::to_string(value);
    }

    void boolean(std::string_view name, bool value)
    {
        key(name);
        m_text += value ? "true" : "false";
    }

    void string(std::string_view name, std::string_view value)
    {
        key(name);
        appendString(value);
    }

    void optionalString(std::string_view name, std::optional<std::string_view> value)
    {
        key(name);
        if (value)
            appendString(*value);
        else
            m_text += "null";
    }

    // An empty span gives [].
    void numbers(std::string_view name, std::span<const double> values)
    {
        key(name);
        m_text += '[';
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0)
                m_text += ',';
            appendNumber(values[i]);
        }
        m_text += ']';
    }

    // Callable only on an object being given up, as in std::move(o).finish(), because the text is
    // moved out and the object must not be used afterwards.
    std::string finish() &&
    {
        m_text += '}';
        return std::move(m_text);
    }

private:
    // 17 significant digits read back to the same double. JSON has no infinities or NaN, so those
    // become the strings "inf", "-inf" and "nan".
    void appendNumber(double value)
    {
        if (std::isnan(value)) {
            m_text += "\"nan\"";
        } else if (std::isinf(value)) {
            m_text += value > 0 ? "\"inf\"" : "\"-inf\"";
        } else {
            // The longest result has 24 characters (sign, 17 digits, point and an exponent such as
            // e-308), so 32 leaves room for the terminator.
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.17g", value);
            m_text += buffer;
        }
    }

    void appendString(std::string_view value)
    {
        m_text += '"';
        for (const char c : value) {
            switch (c) {
            case '"':
                m_text += "\\\"";
                break;
            case '\\':
                m_text += "\\\\";
                break;
            case '\n':
                m_text += "\\n";
                break;
            case '\t':
                m_text += "\\t";
                break;
            case '\r':
                m_text += "\\r";
                break;
            default:
                // The cast matters where char is signed: bytes of a multi-byte UTF-8 character
                // would be negative there, compare below 0x20 and be escaped by mistake.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
                    m_text += buffer;
                } else {
                    m_text += c; // UTF-8 passes through unchanged
                }
            }
        }
        m_text += '"';
    }

    std::string m_text;
};

// Expects the word "set" itself, a name and a value, as in "set gentleReminders 1". The value is
// converted before the life is touched, so a bad one changes nothing.
bool applySetting(PetLife& life, const std::vector<std::string_view>& words)
{
    if (words.size() != 3)
        return false;
    const std::string_view name = words[1];
    if (name == "mood") {
        const auto mood = PetLife::moodFromRawValue(words[2]);
        if (!mood)
            return false;
        life.setMood(*mood);
        return true;
    }
    if (name == "wanderingEnabled" || name == "gentleReminders") {
        const auto on = flag(words[2]);
        if (!on)
            return false;
        if (name == "wanderingEnabled")
            life.setWanderingEnabled(*on);
        else
            life.gentleReminders = *on;
        return true;
    }
    if (name == "movementScale") {
        const auto scale = number(words[2]);
        if (!scale)
            return false;
        life.movementScale = *scale;
        return true;
    }
    return false;
}

} // namespace

namespace LifeTrace {

// A # marks a comment only at the start of a line. In "pet # now" it would count as an argument,
// and apply would refuse the line.
bool isCommand(std::string_view line)
{
    const std::string_view text = trimmed(line);
    return !text.empty() && text.front() != '#';
}

// Returns false for an unknown command, a wrong number of arguments or a word that does not
// convert. Comment lines are refused as well, so ask isCommand first to tell them from mistakes.
bool apply(PetLife& life, std::string_view line)
{
    const std::vector<std::string_view> words = split(trimmed(line));
    if (words.empty())
        return false;
    const std::string_view command = words.front();
    const std::size_t arguments = words.size() - 1;

    // Handled before the argument counts below, because applySetting checks the number of words
    // itself.
    if (command == "set")
        return applySetting(life, words);

    // "feed" exists in two forms: alone it is handled here, and with a position, as in "feed 40",
    // it goes on to the one-argument branch.
    if (arguments == 0) {
        if (command == "pet")
            life.pet();
        else if (command == "calm")
            life.calm();
        else if (command == "nap")
            life.nap();
        else if (command == "wake")
            life.wake();
        else if (command == "pickUp")
            life.pickUp();
        else if (command == "putDown")
            life.putDown();
        else if (command == "emerge")
            life.emerge();
        else if (command == "feed")
            life.feed();
        else
            return false;
        return true;
    }

    // Both words are converted before the call, so "step 0.1 yes" does not advance the life by
    // 0.1.
    if (command == "step" && arguments == 2) {
        const auto dt = number(words[1]);
        const auto remind = flag(words[2]);
        if (!dt || !remind)
            return false;
        life.step(*dt, *remind);
        return true;
    }
    if ((command == "tap" || command == "feed" || command == "carry") && arguments == 1) {
        const auto x = number(words[1]);
        if (!x)
            return false;
        if (command == "tap")
            life.tap(*x);
        else if (command == "feed")
            life.feed(*x);
        else
            life.carry(*x);
        return true;
    }
    if (command == "play" && arguments == 2) {
        const auto inPlace = flag(words[1]);
        const auto direct = flag(words[2]);
        if (!inPlace || !direct)
            return false;
        life.play(*inPlace, *direct);
        return true;
    }
    // "settle 100 20 5" calls settleNear(100, 20, 5), in the order of the words.
    if (command == "settle" && arguments == 3) {
        const auto x = number(words[1]);
        const auto radius = number(words[2]);
        const auto napAfter = number(words[3]);
        if (!x || !radius || !napAfter)
            return false;
        life.settleNear(*x, *radius, *napAfter);
        return true;
    }
    // Also reached by a known command with the wrong number of arguments, such as "nap 3" or "step
    // 0.1".
    return false;
}

// Reads through a const reference, so taking a snapshot between two commands does not advance the
// life. Members appear in the order of the calls below.
std::string json(const PetLife& life)
{
    JsonObject o;
    o.string("mood", PetLife::rawValue(life.mood()));
    o.number("position", life.position);
    o.boolean("facingLeft", life.facingLeft);
    o.number("time", life.time());
    o.number("poseTime", life.poseTime());
    o.number("gaitPhase", life.gaitPhase);
    o.optionalNumber("treat", life.treat);
    o.optionalNumber("toy", life.toy);
    o.number("pounceStart", life.pounceStart());
    o.string("message", life.message);
    o.number("messageUntil", life.messageUntil);
    o.number("deadline", life.deadline());
    o.number("target", life.target());
    o.number("travelSpeed", life.travelSpeed());
    o.number("frontUntil", life.frontUntil());
    o.number("nextReminder", life.nextReminder());
    o.number("visibleAwakeTime", life.visibleAwakeTime());
    o.integer("reminderIndex", life.reminderIndex());
    o.number("calmStartedAt", life.calmStartedAt());
    o.string("calmClosingMessage", life.calmClosingMessage());
    o.numbers("recentTaps", life.recentTaps().values());
    // Written as text because many JSON readers store numbers as doubles, which cannot hold every
    // integer above 2^53.
    o.string("seed", std::to_string(life.seed()));
    o.optionalNumber("homePosition", life.homePosition());
    o.number("homeRadius", life.homeRadius());
    o.optionalNumber("autoNapAfter", life.autoNapAfter());
    o.number("nextAutoNap", life.nextAutoNap());
    o.boolean("stationaryPlay", life.stationaryPlay());
    o.boolean("directPouncePlay", life.directPouncePlay());
    o.boolean("gentleReminders", life.gentleReminders);
    o.boolean("wanderingEnabled", life.wanderingEnabled());
    o.number("movementScale", life.movementScale);
    o.number("turningUntil", life.turningUntil());

    o.string("description", life.description());
    o.boolean("moving", life.moving());
    o.boolean("turning", life.turning());
    o.string("animationKey", PetAnimations::name(life.animationKey()));
    o.optionalString("bubble", life.bubble());
    o.number("hop", life.hop());
    o.number("stretch", life.stretch());
    o.number("playVisualScale", life.playVisualScale());
    o.number("toyLift", life.toyLift());
    o.number("breathExpansion", life.breathExpansion());
    o.number("calmElapsed", life.calmElapsed());
    o.string("calmPrompt", life.calmPrompt());
    o.string("compactCalmPrompt", life.compactCalmPrompt());
    o.number("spriteClock", life.spriteClock(traceDuration, tracePersonality, traceGaitCycles));
    return std::move(o).finish();
}

} // namespace LifeTrace
