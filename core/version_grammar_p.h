#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

namespace ZolvaInstaller::Core::VersionGrammar {

// The text form of a version as a small state machine, shared by the version
// and range parsers so that both read exactly one grammar:
//
//   numbers   one to four runs of ASCII digits joined by single dots
//   release   optional: "-" and identifiers joined by single dots
//   metadata  optional: "+" and identifiers joined by single dots
//
// An identifier is a non-empty run of ASCII letters, digits and hyphens.
enum class State : std::uint8_t {
    Start,   // nothing read
    Number1, // inside the first number (accepting)
    Number2,
    Number3,
    Number4,
    NumberDot1, // after the dot behind the first number
    NumberDot2,
    NumberDot3,
    ReleaseStart, // after "-" or a dot inside the release
    Release,      // inside a release identifier (accepting)
    MetadataStart,
    Metadata, // inside a metadata identifier (accepting)
    Rejected,
};

inline bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

inline bool IsIdentifierCharacter(char16_t c)
{
    return IsDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-';
}

inline bool IsAccepting(State state)
{
    switch (state) {
    case State::Number1:
    case State::Number2:
    case State::Number3:
    case State::Number4:
    case State::Release:
    case State::Metadata:
        return true;
    default:
        return false;
    }
}

inline State Step(State state, char16_t c)
{
    switch (state) {
    case State::Start:
        return IsDigit(c) ? State::Number1 : State::Rejected;
    case State::Number1:
    case State::Number2:
    case State::Number3:
    case State::Number4:
        if (IsDigit(c)) {
            return state;
        }
        if (c == u'.') {
            switch (state) {
            case State::Number1:
                return State::NumberDot1;
            case State::Number2:
                return State::NumberDot2;
            case State::Number3:
                return State::NumberDot3;
            default:
                return State::Rejected;
            }
        }
        if (c == u'-') {
            return State::ReleaseStart;
        }
        return c == u'+' ? State::MetadataStart : State::Rejected;
    case State::NumberDot1:
        return IsDigit(c) ? State::Number2 : State::Rejected;
    case State::NumberDot2:
        return IsDigit(c) ? State::Number3 : State::Rejected;
    case State::NumberDot3:
        return IsDigit(c) ? State::Number4 : State::Rejected;
    case State::ReleaseStart:
        return IsIdentifierCharacter(c) ? State::Release : State::Rejected;
    case State::Release:
        if (IsIdentifierCharacter(c)) {
            return State::Release;
        }
        if (c == u'.') {
            return State::ReleaseStart;
        }
        return c == u'+' ? State::MetadataStart : State::Rejected;
    case State::MetadataStart:
        return IsIdentifierCharacter(c) ? State::Metadata : State::Rejected;
    case State::Metadata:
        if (IsIdentifierCharacter(c)) {
            return State::Metadata;
        }
        return c == u'.' ? State::MetadataStart : State::Rejected;
    case State::Rejected:
        break;
    }
    return State::Rejected;
}

// Runs the machine from `from` over `text` and returns where it stops.
inline State Run(State from, QStringView text)
{
    State state = from;
    for (const QChar c : text) {
        state = Step(state, c.unicode());
        if (state == State::Rejected) {
            break;
        }
    }
    return state;
}

inline bool IsVersion(QStringView text)
{
    return IsAccepting(Run(State::Start, text));
}

inline bool IsRelease(QStringView text)
{
    return Run(State::ReleaseStart, text) == State::Release;
}

inline bool IsMetadata(QStringView text)
{
    return Run(State::MetadataStart, text) == State::Metadata;
}

// Whether `text` is two versions written one after the other without a
// separator (such as 1+a2+b); the interval grammar lets a comma be left out.
inline bool IsTwoVersions(QStringView text)
{
    constexpr int stateCount = static_cast<int>(State::Rejected);
    State first = State::Start;
    std::uint32_t second = 0; // the states the second version may be in, one bit each
    for (const QChar c : text) {
        std::uint32_t next = 0;
        for (int s = 0; s < stateCount; ++s) {
            if (second & (1u << s)) {
                const State moved = Step(static_cast<State>(s), c.unicode());
                if (moved != State::Rejected) {
                    next |= 1u << static_cast<int>(moved);
                }
            }
        }
        if (IsAccepting(first)) { // the first version may end here
            const State moved = Step(State::Start, c.unicode());
            if (moved != State::Rejected) {
                next |= 1u << static_cast<int>(moved);
            }
        }
        second = next;
        if (first != State::Rejected) {
            first = Step(first, c.unicode());
        }
        if (second == 0 && first == State::Rejected) {
            return false;
        }
    }
    for (int s = 0; s < stateCount; ++s) {
        if ((second & (1u << s)) && IsAccepting(static_cast<State>(s))) {
            return true;
        }
    }
    return false;
}

// A version or range text as it is read: every blank removed (what Qt's
// simplified() followed by removing the spaces leaves).
inline QString Clean(const QString& text)
{
    for (const QChar c : text) {
        if (c.isSpace()) {
            return text.simplified().remove(QLatin1Char(' '));
        }
    }
    return text;
}

} // namespace ZolvaInstaller::Core::VersionGrammar
