/*
 * Turns the command line into an Options value by looking up each argument in one table. A row
 * names the option, says whether it takes a value, and holds a function that checks the text and
 * stores the result. Number, Timed and Text build such functions for the common formats, while
 * other options have their own lambdas. ParseOptions stops at the first bad argument with a
 * message, and options may then already hold earlier settings. Limits that depend on two options
 * are checked after the whole line has been read.
 */
#include "sim/Options.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <vector>

namespace sim {

namespace {

// Decimal, or hexadecimal with 0x, within [low, high].
bool ParseNumber(const std::string& text, long low, long high, long& value) {
  // Without this test strtol would find no digits in an empty text and return 0 with end on the
  // terminator, which would pass as a valid zero.
  if (text.empty()) return false;
  // Base 0 would read a leading 0 as octal; a byte value "010" means ten.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // strtol reports an overflow only through errno and leaves it alone on success, so an old error
  // has to be cleared first.
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  // The whole text must be used up: 12ab stops at a and is refused. A bare 0x is too short to
  // count as hexadecimal, so it is read as decimal, stops at the x and is refused too. The value
  // is left untouched on failure.
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// "A:B" with both parts numbers in their ranges.
bool ParsePair(const std::string& text, char separator, long lowA, long highA, long lowB, long highB, long& a,
               long& b) {
  // The split is at the first separator, so 16=255 gives 16 and 255, while in 1:2:3 the second
  // part is 2:3 and fails as a number. If only the second part is bad, a has already been set, so
  // callers must not use either value after false.
  const auto at = text.find(separator);
  return at != std::string::npos && ParseNumber(text.substr(0, at), lowA, highA, a) &&
         ParseNumber(text.substr(at + 1), lowB, highB, b);
}

bool IsCommandLetters(const std::string& text) {
  // An empty text is refused here because the loop below would accept it, and an empty extraTo
  // means every letter to Faults::Shape.
  if (text.empty()) return false;
  for (const char c : text)
    if (c < 'A' || c > 'Z') return false;
  return true;
}

// Every time in milliseconds is held to this limit, ten minutes, so the casts to int in the rules
// below cannot cut a value off.
constexpr long MaxMs = 600000;
// The last address of the largest chip that --size allows, 65536 bytes. Whether an address fits a
// smaller chip is not known while a single option is being read.
constexpr long MaxAddress = 0xFFFF;

// One row of the option table. The name includes its dashes and is compared whole, so shortened
// names do not match. For an option without a value, apply is called with an empty text and has to
// return true.
struct OptionRule {
  const char* name;
  bool takesValue;
  // Applies the value; false when it is not acceptable.
  std::function<bool(const std::string&, Options&)> apply;
};

// Builds the apply function for a numeric field of Options. The field is a member pointer, so one
// template serves the integer fields whatever their type, and low and high are inclusive. The cast
// happens only after the range check, so the limits given in the table must fit the field's type.
template <typename T>
std::function<bool(const std::string&, Options&)> Number(T Options::*field, long low, long high) {
  return [field, low, high](const std::string& text, Options& o) {
    long value = 0;
    if (!ParseNumber(text, low, high, value)) return false;
    o.*field = static_cast<T>(value);
    return true;
  };
}

// "7" (the seventh frame) or "R3" (the third 'R').
bool ParseChosenFrame(std::string text, ChosenFrame& which) {
  // The text is a copy, so the letter can be cut off before the rest is read as a number. R3 sets
  // letter to R and leaves 3; 7 leaves letter as it was, and Faults::IsNow takes a zero letter to
  // mean a count over all frames.
  if (!text.empty() && IsCommandLetters(text.substr(0, 1))) {
    which.letter = text[0];
    text.erase(0, 1);
  }
  long number = 0;
  // Counting starts at 1, so 0 is refused, as is a letter with no number after it. The number then
  // goes to occurrence when there is a letter and to frame when there is none.
  if (!ParseNumber(text, 1, 1L << 30, number)) return false;
  (which.letter ? which.occurrence : which.frame) = number;
  return true;
}

// No default: the time must be given.
constexpr int Required = -1;

// "WHICH:MS", ":MS" optional when it has a default, and ":EVERY" after it
// where the fault repeats.
std::function<bool(const std::string&, Options&)> Timed(std::vector<FrameFault> Options::*field, int defaultMs,
                                                         bool repeats) {
  return [field, defaultMs, repeats](const std::string& text, Options& o) {
    std::vector<std::string> parts;
    // Cuts the text at each colon and keeps empty parts: R3:50 gives R3 and 50, and R3: gives R3
    // and an empty part, which ParseNumber refuses later. There is always at least one part, so
    // parts[0] can be read without a test.
    for (size_t from = 0;;) {
      const size_t colon = text.find(':', from);
      parts.push_back(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
      if (colon == std::string::npos) break;
      from = colon + 1;
    }
    FrameFault fault;
    long ms = defaultMs, every = 0;
    // Two parts are allowed, or three where the fault repeats. A lone WHICH passes only if the
    // option has a default time: R3 is fine for --twice, which then waits 10 ms, but not for
    // --late.
    const bool shaped = parts.size() <= (repeats ? 3u : 2u) && (parts.size() > 1 || defaultMs != Required);
    if (!shaped || !ParseChosenFrame(parts[0], fault.which)) return false;
    if (parts.size() > 1 && !ParseNumber(parts[1], 0, MaxMs, ms)) return false;
    if (parts.size() > 2 && !ParseNumber(parts[2], 0, MaxMs, every)) return false;
    fault.ms = static_cast<int>(ms);
    // The default interval of 5 applies only when the third part is absent. So 2:100 repeats every
    // 5 ms, while 2:100:0 keeps its explicit 0. Faults that do not repeat get 0.
    fault.everyMs = static_cast<int>(repeats && parts.size() < 3 ? 5 : every);
    (o.*field).push_back(fault);
    return true;
  };
}

std::function<bool(const std::string&, Options&)> Text(std::string Options::*field) {
  return [field](const std::string& text, Options& o) {
    // The text is stored before it is checked. An empty one still makes ParseOptions fail, which
    // matters because Chip, FrameLog and Line treat an empty path as switched off.
    o.*field = text;
    return !text.empty();
  };
}

const std::vector<OptionRule>& Rules() {
  // Built on the first call and kept for the life of the program, so the pointer ParseOptions
  // takes to a row stays valid. The flag rows return the result of assigning true, which is how
  // they report success. For options that set one field the last use on the command line wins,
  // while the Timed ones add an entry each time.
  static const std::vector<OptionRule> rules = {
      {"--help", false, [](const std::string&, Options& o) { return o.help = true; }},
      {"--version", false, [](const std::string&, Options& o) { return o.version = true; }},
      {"--link", true, Text(&Options::linkPath)},
      {"--log", true, Text(&Options::logPath)},
      {"--load", true, Text(&Options::loadPath)},
      {"--dump", true, Text(&Options::dumpPath)},
      {"--size", true, Number(&Options::size, 1, 65536)},
      {"--silent", false, [](const std::string&, Options& o) { return o.silent = true; }},
      {"--silent-to", true,
       [](const std::string& text, Options& o) {
         o.silentTo = text;
         return IsCommandLetters(text);
       }},
      {"--silent-after", true, Number(&Options::silentAfter, 0, 1L << 30)},
      {"--delay-ms", true, Number(&Options::delayMs, 0, MaxMs)},
      {"--delay", true,
       [](const std::string& text, Options& o) {
         // The shortest valid text has three characters, such as R:5, and the size test must come
         // first because text[1] is read right after it. A second --delay for the same letter
         // replaces the first in the map.
         if (text.size() < 3 || text[1] != ':' || !IsCommandLetters(text.substr(0, 1))) return false;
         long ms = 0;
         if (!ParseNumber(text.substr(2), 0, MaxMs, ms)) return false;
         o.letterDelayMs[text[0]] = static_cast<int>(ms);
         return true;
       }},
      {"--late", true, Timed(&Options::late, Required, false)},
      {"--twice", true, Timed(&Options::twice, 10, false)},
      {"--stray", true, Timed(&Options::stray, Required, false)},
      {"--noise", true, Timed(&Options::noise, Required, true)},
      {"--reset", true, Timed(&Options::reset, 20, false)},
      {"--repeat-block", true,
       [](const std::string& text, Options& o) {
         FrameFault fault;
         // Only WHICH is given here, so the time fields of the fault keep their initial values. A
         // text such as R3:10 is refused, because 3:10 is not a number.
         if (!ParseChosenFrame(text, fault.which)) return false;
         o.repeatBlock.push_back(fault);
         return true;
       }},
      {"--identify-len", true, Number(&Options::identifyLen, 0, 300)},
      {"--long-erase-bytes", true, Number(&Options::longEraseBytes, 0, 3)},
      {"--w-error", true, Number(&Options::wErrorAddress, 0, MaxAddress)},
      {"--w-reply", true, Number(&Options::wReply, 0, 255)},
      {"--w-short", true, Number(&Options::wShort, 0, 1)},
      {"--split-e", true, Number(&Options::splitEMs, 0, MaxMs)},
      {"--stuck", true,
       [](const std::string& text, Options& o) {
         long address = 0, value = 0;
         // The equals sign separates the parts here, so 0x10=255 stores 255 at address 16. The
         // value is limited to 0..255 so that it fits the byte it is cast to, and naming an
         // address twice keeps the later value.
         if (!ParsePair(text, '=', 0, MaxAddress, 0, 255, address, value)) return false;
         o.stuck[address] = static_cast<uint8_t>(value);
         return true;
       }},
      {"--flash", false, [](const std::string&, Options& o) { return o.flash = true; }},
      {"--hangup-after", true, Number(&Options::hangupAfter, 0, 1L << 30)},
      {"--replug-ms", true, Number(&Options::replugMs, 0, MaxMs)},
      {"--extra", true, Number(&Options::extra, 0, 300)},
      {"--extra-to", true,
       [](const std::string& text, Options& o) {
         o.extraTo = text;
         return IsCommandLetters(text);
       }},
      {"--chunk", true,
       [](const std::string& text, Options& o) {
         long bytes = 0, ms = 0;
         // At least one byte per piece is required, because Faults::Shape takes a chunkBytes of 0
         // or less to mean that answers are not cut. A pause of 0 ms is allowed.
         if (!ParsePair(text, ':', 1, 300, 0, MaxMs, bytes, ms)) return false;
         o.chunkBytes = static_cast<int>(bytes);
         o.chunkMs = static_cast<int>(ms);
         return true;
       }},
      {"--burst", true, Number(&Options::burst, 1, 300)},
      {"--stale", true, Number(&Options::stale, 0, 4000)},
      {"--baud", true, Number(&Options::baud, 50, 4000000)},
      {"--with-parent", false, [](const std::string&, Options& o) { return o.withParent = true; }},
  };
  return rules;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    std::string value;
    bool valueGiven = false;
    const auto equals = name.find('=');
    // Only the first equals sign splits name from value, so --stuck=16=255 gives the name --stuck
    // and the value 16=255. An argument that does not start with two dashes is left whole and then
    // fails as an unknown option.
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      valueGiven = true;
    }
    const OptionRule* rule = nullptr;
    for (const OptionRule& r : Rules())
      if (name == r.name) rule = &r;
    if (!rule) {
      error = "unknown option " + name + " (see --help)";
      return false;
    }
    if (rule->takesValue && !valueGiven) {
      if (i + 1 >= argc) {
        error = name + " needs a value";
        return false;
      }
      // The next argument is taken as the value whatever it looks like, even if it starts with
      // dashes, and the index moves past it so that it is not read as an option of its own.
      value = argv[++i];
    } else if (!rule->takesValue && valueGiven) {
      error = name + " takes no value";
      return false;
    }
    // The rules report only yes or no, so the message is put together here from the name and the
    // text. --help and --version merely set their flag, so a bad argument after them still makes
    // the parse fail.
    if (!rule->apply(value, options)) {
      error = "bad value '" + value + "' for " + name + " (see --help)";
      return false;
    }
  }
  // This has to wait until all arguments are read, since --size may come after --stuck. With
  // --size 256 the last valid address is 255. The Chip constructor indexes its bytes with these
  // addresses unchecked, so it depends on this test.
  for (const auto& [address, value] : options.stuck) {
    (void)value;
    if (address >= options.size) {
      error = "--stuck address " + std::to_string(address) + " lies outside the chip";
      return false;
    }
  }
  return true;
}

std::string HelpText() {
  // In a raw string quotes and line breaks stand as written, but a closing parenthesis directly
  // followed by a double quote would end it. Ranges and defaults are repeated here by hand, for
  // example the 10 ms of --twice and the 5 ms of --noise, so a change in Rules or Timed needs the
  // same change in this text.
  return R"(Usage: quorven-sim [options]

Simulated QUORVEN programmer unit. Opens a pseudo-terminal in raw mode,
prints the path of its device (the end the program opens) as the first line
on stdout, and answers the programmer's command frames on a simulated chip.
Stops cleanly on SIGTERM, SIGINT or SIGHUP: final dump, --link removed,
exit status 0. Numbers are decimal or hexadecimal with 0x.

Port, log and chip:
  --link PATH          make PATH a symbolic link to the device (replaced if
                       it exists; re-pointed after every re-plug; removed
                       while unplugged and at exit)
  --log FILE           one line per received frame, all its bytes, length
                       bytes included, as upper-case hex pairs separated by
                       single spaces ("00 00 00 01 49"); written before the
                       answer goes out. Bytes thrown away while resynchronising
                       get a line of their own in the same form.
  --size N             chip size in bytes, 1..65536 (default 65536)
  --flash              the chip is flash or EPROM: programming only clears
                       bits, a written byte becomes old AND new, until the
                       next erase sets every bit again
  --load FILE          start from this raw image (not larger than the chip;
                       a shorter image leaves the rest 0xFF)
  --dump FILE          write the whole image to FILE at start, after every
                       change of the chip and at exit (temp file + rename)

Answers (reply lengths are those the program expects):
  I                    12 bytes "QUORVEN V1.0"
  V, S, T              1 byte 'K'
  D                    holds its data bytes for the next W; 1 byte 'K'
  W H L H2 L2 ...      writes the held block at H*256+L and answers 'N'.
                       Answered 'E' H L instead (nothing written) when the
                       chip is locked, when no block is held, or when the
                       held block's length is not H2L2-HL+1. A block is
                       used by one W only.
  R H L H2 L2 P        260 bytes: 'R' H L P, then the 256 chip bytes from
                       H*256+L (bytes beyond the chip read 0xFF)
  E 00                 erases the chip (all 0xFF, lock cleared); 1 byte 'K'
  E p (p not 00)       erases likewise; answers 'K', then one more 'K' each
                       time the program has taken the previous one from the
                       port (three in all, see --long-erase-bytes), so a
                       program that waits for up to two further single bytes
                       finishes at once
  L ...                locks the chip: reads still work, every W is refused
                       ('E' and its block address) until the next erase;
                       1 byte 'K'
  other letters, or frames too short for their letter: no answer

Framing: input is buffered until a whole frame (4-byte big-endian length L,
then L payload bytes) is there; frames may arrive split anywhere or several
in one piece. A length of 0 or above 300 cannot start a frame: the first
byte is thrown away and the search goes on at the next byte. A partial frame
that gets no further byte for 1 s is thrown away. Thrown-away bytes are
logged (see --log) when the next frame starts or on that time-out.

Faults (by default every answer goes out at once, whole):
  --silent             never answer (frames are logged, not carried out)
  --silent-to LETTERS  never answer these command letters, e.g. RW (those
                       frames are not carried out)
  --silent-after N     answer the first N frames, then nothing (later frames
                       are logged, not carried out)
  --delay-ms MS        every answer MS after its frame; answers keep the
                       order of their frames, each waiting for the one before
  --delay LETTER:MS    answers to LETTER after MS; repeatable; overrides
                       --delay-ms for that letter
  --late WHICH:MS      one answer MS late: WHICH is a frame number, counted
                       from 1 over every frame the unit receives (re-plugs
                       included), or a letter and its occurrence, e.g. R3 for
                       the third 'R'. Like a busy unit, it answers every
                       later frame only after the late one (each then as
                       its own faults say). Repeatable.
  --twice WHICH[:MS]   that frame's answer goes out again MS (default 10)
                       after it has gone out; WHICH as for --late. The
                       answers after it wait behind the copy.
  --stray WHICH:MS     one byte 0xA5 MS after that frame's answer has gone
                       out; the answers after it wait behind it
  --noise WHICH:MS[:EVERY]
                       from MS after that frame has arrived, a noise byte
                       every EVERY ms (default 5; 0: as fast as the line
                       takes them), without end, between the answers and
                       not paced by --baud
  --reset WHICH[:MS]   the unit resets on that frame: it neither carries it
                       out nor answers it, forgets a held D block, and MS
                       (default 20) later sends its identity as it answers I
  --repeat-block WHICH that 'R' is answered with the answer to the 'R' before
                       it (its echo and its block), as a unit that lost the
                       frame re-sends its last reply; WHICH as for --late.
                       The first 'R' has none before it and is answered.
                       Repeatable.
  --identify-len N     the I answer has N bytes (the text cut short, or
                       padded with '#')
  --long-erase-bytes N the E with a parameter is answered with N bytes (0..3,
                       default 3). A program that takes only two of them
                       leaves the third in the port, ahead of the next
                       answer; 2 avoids that at the cost of its last wait.
  --w-error ADDR       the W whose block holds ADDR writes the bytes before
                       ADDR only and is answered 'E' and ADDR high, low
  --w-reply BYTE       every W is answered with this one byte (e.g. 0x58 for
                       'X') and writes nothing
  --w-short N          W errors send only N (0 or 1) of their address bytes
  --split-e MS         W errors send 'E' alone, the address bytes MS after
                       the program has taken the 'E' from the port
  --stuck ADDR=VALUE   that chip byte ignores erase and program and always
                       reads VALUE; repeatable. W still answers 'N'.
  --hangup-after N     answer the first N frames; when the next one arrives
                       (it is logged) the cable is pulled: the pty closes,
                       the link goes away, pending answers are lost. After
                       --replug-ms a new pty appears, the link points to it
                       and its path is printed as a new stdout line. The
                       chip and its lock survive; a held D block does not.
                       Happens once.
  --replug-ms MS       time unplugged for --hangup-after (default 300)
  --extra N            append N bytes 0xEE to every answer
  --extra-to LETTERS   only to the answers of these letters, e.g. VSR
  --chunk BYTES:MS     send every answer in pieces of BYTES, MS apart
  --burst N            with --baud, answers leave N bytes at a time, each
                       burst once its last byte is through, as a USB serial
                       adapter hands them on
  --stale N            put N bytes '?' into the port at start and after every
                       re-plug, waiting there before the program's first read
  --baud N             pace both directions like a line of N baud, 10 bits a
                       byte: answers leave one byte at a time, frames are
                       taken from the port no faster (e.g. --baud 57600)

  --with-parent        stop (as on SIGTERM) when the process that started the
                       unit ends, so a test killed half-way leaves no unit
                       behind
  --help               this text
  --version            the version, then exit

Exit status: 0 after a signal, 1 when the pty or a file fails, 2 on bad
options.
)";
}

}  // namespace sim
