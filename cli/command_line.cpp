// The suite's command lines over CLI11.
#include "cli/command_line.h"

#include <algorithm>
#include <ostream>

#include "cli/common.h"

namespace sx::cli {

// Puts the suite's own manners around CLI11: the wording of its errors, the form of its help and a
// help command. Callers add their commands through Add and then call Parse, which either answers
// by itself and returns an exit code, or records the chosen command and returns nothing so that
// the caller can run it. The free functions below build the validators and arguments that commands
// are put together from. CLI11 hands an app's formatter on to its subcommands, so the settings
// made here shape the help of each command as well.
CommandLine::CommandLine(const std::string& program, const std::string& about,
                         const std::string& footer)
    : program_(program), app_(about, program) {
  app_.footer(footer);
  app_.get_formatter()->column_width(30);
  app_.get_formatter()->label("REQUIRED", "(required)");
  app_.get_formatter()->label("SUBCOMMAND", "COMMAND");
  // Listed with the others, but answered before CLI11 parses: it would take
  // the command's name for that command.
  CLI::App& help = Add("help", "show the usage of a command, or of them all",
                       program + " help read");
  // Declared so that the argument appears in the help text; Parse takes the topic from the words
  // themselves.
  help.add_option("COMMAND", topic_, "the command")->type_name("");
}

// The app keeps the command, so the reference returned for adding options is good for as long as
// this object lives.
CLI::App& CommandLine::Add(const std::string& name, const std::string& summary,
                           const std::string& example) {
  CLI::App* command = app_.add_subcommand(name, summary);
  command->group("Commands");
  command->footer("Example:\n  " + example);
  return *command;
}

bool CommandLine::Known(const std::string& command) const {
  // The filter that accepts everything makes CLI11 list the commands that were added; without a
  // filter it would list those found by the last parse.
  const auto commands = app_.get_subcommands([](const CLI::App*) { return true; });
  return std::any_of(commands.begin(), commands.end(),
                     [&](const CLI::App* c) { return c->get_name() == command; });
}

// Returns the exit code along with writing the message, so that Parse can end with it in one
// statement.
int CommandLine::Usage(std::ostream& err, const std::string& what,
                       const std::string& command) const {
  err << program_ << ": " << what << "\nTry '" << program_ << " help"
      << (command.empty() ? "" : " " + command) << "'.\n";
  return kExitUsage;
}

std::string CommandLine::Help(const std::string& command) {
  // Not App::help, which would answer for the command parsed last.
  if (command.empty())
    return app_.get_formatter()->make_help(&app_, program_, CLI::AppFormatMode::Normal);
  // CLI11 throws for a name it doesn't have, so callers make sure that the command is known first.
  const CLI::App* sub = app_.get_subcommand(command);
  return sub->get_formatter()->make_help(sub, program_ + " " + command, CLI::AppFormatMode::Normal);
}

// An empty result means that parsing succeeded and the chosen command should run; a value is the
// exit code to end with, either after help or after a usage error.
std::optional<int> CommandLine::Parse(const std::vector<std::string>& args, std::ostream& out,
                                      std::ostream& err) {
  if (args.empty()) return Usage(err, "no command given", "");
  const std::string& first = args[0];
  // An empty first word is not an option, so it goes on to be reported as an unknown command.
  const bool option = !first.empty() && first[0] == '-';
  // CLI11 would only say that a command is missing.
  if (!option && !Known(first)) return Usage(err, "unknown command '" + first + "'", "");
  const std::string command = option ? std::string() : first;
  if (command == "help") {
    if (args.size() > 2) return Usage(err, "help takes one command", "");
    std::string topic = args.size() == 2 ? args[1] : std::string();
    // "help --help" is taken as a question about help itself, where the dashes would otherwise
    // make an unknown command.
    if (topic == "--help" || topic == "-h") topic = command;
    if (!topic.empty() && !Known(topic))
      return Usage(err, "unknown command '" + topic + "'", "");
    chosen_ = command;
    out << Help(topic);
    return kExitOk;
  }

  // CLI11 takes the words of a vector from its back, so they have to be handed over in reverse.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app_.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // This catch must stand before the general one, because CLI11's call for help is itself a kind
    // of parse error.
    out << Help(command);
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    // With options alone, a missing requirement can be put down to the missing command, which is
    // plainer than CLI11's own message.
    if (command.empty() && e.get_exit_code() == static_cast<int>(CLI::ExitCodes::RequiredError))
      return Usage(err, "no command given", "");
    return Usage(err, e.what(), command);
  }
  // Options alone ("--", or one of a command's before it) name nothing to run.
  if (command.empty()) return Usage(err, "no command given", "");
  // Set only after the parse went through, so a rejected line doesn't leave its command behind as
  // the choice.
  chosen_ = command;
  return std::nullopt;
}

// A CLI11 validator returns an empty string to accept and a message to refuse: with the words "a"
// and "b", the text "c" gives "'c' is not one of a, b". The words are copied into the validator,
// so the caller's list may go away.
CLI::Validator OneOf(std::vector<std::string> words) {
  return CLI::Validator(
      [words](const std::string& text) {
        if (std::find(words.begin(), words.end(), text) != words.end()) return std::string();
        std::string list;
        for (const std::string& w : words) list += (list.empty() ? "" : ", ") + w;
        return "'" + text + "' is not one of " + list;
      },
      "", "one of");
}

// Makes a validator from a yes or no test. The phrase completes the message after "is not", so it
// needs its article, as in "a drive (A: or B:)".
CLI::Validator IsA(const std::string& what, std::function<bool(const std::string&)> test) {
  return CLI::Validator(
      [what, test](const std::string& text) {
        return test(text) ? std::string() : "'" + text + "' is not " + what;
      },
      "", what);
}

const CLI::Validator& DriveLetter() {
  // Built on the first call and kept, which is what allows a reference to be returned.
  static const CLI::Validator validator = IsA(
      "a drive (A: or B:)", [](const std::string& text) { return ParseDriveLetter(text).has_value(); });
  return validator;
}

CLI::Option* AddFileArg(CLI::App& app, const std::string& name, std::string& file,
                        const std::string& help) {
  // Being required only means that the argument must be present, so an empty string is refused
  // here.
  static const CLI::Validator named(
      [](const std::string& text) {
        return text.empty() ? std::string("the file name is empty") : std::string();
      },
      "", "file");
  return app.add_option(name, file, help)->required()->check(named)->type_name("");
}

// The check refuses bad text but stores what was typed; DriveName brings it into the standard
// form.
CLI::Option* AddDriveArg(CLI::App& app, std::string& drive, const std::string& help) {
  return app.add_option("DRIVE", drive, help)->required()->check(DriveLetter())->type_name("");
}

// Gives the letter with a colon, so a text parsed as B becomes "B:". Text that names no drive
// falls back to "A:", so check it with DriveLetter first.
std::string DriveName(const std::string& text) {
  const auto letter = ParseDriveLetter(text);
  return std::string(1, letter.value_or('A')) + ":";
}

// Puts the Windows device prefix in front, so "A:" becomes "\\.\A:" and opens the drive itself
// instead of a file on it.
std::string DevicePath(const std::string& driveName) { return "\\\\.\\" + driveName; }

}  // namespace sx::cli
