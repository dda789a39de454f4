// The scheduler. Entry files are taken in name order; a job name is used as
// a command line only after the entry-file rule accepted it (a plain file
// name with a template), and the jobs run as children of this process, so
// the system timer needs exactly one line.
#include "QV/batch/HSchedulerJob.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "QV/batch/HCrontabSchedule.h"
#include "QV/batch/HSchedEventManager.h"
#include "QV/server/HServer.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/files/HConfigFile.h"
#include "TXTools/files/UserDirectory.h"

// Starts the jobs that are due in the present minute and waits for them. Execute lists the entry
// files, CollectDueJobs turns each matching entry into an argument vector in the shared list
// "due", and Execute then spawns this same executable once for each vector. All children are
// started before the first wait, so they run side by side. A refused file, a bad entry, a failed
// start or a failed child makes the result false, but the remaining jobs still run.
extern char** environ;

namespace {

// Gives an empty text when the link cannot be read; posix_spawn then fails for each job and
// Execute logs it.
std::string OwnExecutable()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the text is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    return std::string(path, static_cast<size_t>(length));
}

// The environment of a job: this one, with the user folder named, since the
// job's program lies where the executable is, not in the installation.
std::vector<std::string> JobEnvironment()
{
    std::vector<std::string> variables;
    for (char** variable = environ; variable && *variable; ++variable) {
        // The old user folder is left out because the new value is appended below, and a lookup in
        // a list with two definitions would usually find the first. REQUEST_METHOD is the CGI
        // variable of a web request, and the jobs are command-line runs. The compared lengths
        // include the "=", so a variable whose name merely begins alike is kept.
        if (std::strncmp(*variable, "X_TARVEX_QUADEN_USER_DIR=", 25) != 0 &&
            std::strncmp(*variable, "REQUEST_METHOD=", 15) != 0)
            variables.emplace_back(*variable);
    }
    variables.push_back(std::string("X_TARVEX_QUADEN_USER_DIR=") + GetUserDirectory().GetText());
    return variables;
}

// The pointers lead into the strings of texts, which must outlive the result and stay unchanged
// while it is used. The closing null is the end mark that posix_spawn expects of argv and
// environment.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::string TextOf(HConfigSection& section, const char* key)
{
    HValue value;
    return section.Lookup(key, value) ? std::string(value.GetString()) : std::string();
}

} // namespace

HSchedulerJob::HSchedulerJob(const char* name, int openWaitSeconds) : HBatchCommandBase(name, openWaitSeconds)
{
    // Starting jobs must not hold requests off; each job sets its own window.
    m_useMaintenance = false;
}

std::vector<std::string> HSchedulerJob::SplitArguments(const std::string& text)
{
    std::vector<std::string> arguments;
    size_t start = 0;
    // The last piece sets start to size + 1, which ends the loop. An empty text runs it once and
    // yields no arguments.
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        std::string piece = text.substr(start, end - start);
        start = end + 1;
        // Two blanks in a row or a blank at either end give an empty piece, which is not an
        // argument.
        if (piece.empty())
            continue;
        const size_t equals = piece.find('=');
        // The length test asks for two separate quotes after the "=", so in x=' the one quote is
        // not taken for both and the piece stays as it is. x='' becomes x= with an empty value.
        if (equals != std::string::npos && piece.size() >= equals + 3 && piece[equals + 1] == '\'' &&
            piece.back() == '\'') {
            std::string value;
            for (size_t at = equals + 2; at + 1 < piece.size(); ++at) {
                // Turns \' back into a quote: name='a\'b' becomes name=a'b. The bound at + 2 keeps
                // the closing quote from being taken as an escaped one, and a backslash before
                // another character is kept.
                if (piece[at] == '\\' && at + 2 < piece.size() && piece[at + 1] == '\'')
                    ++at;
                value += piece[at];
            }
            piece = piece.substr(0, equals + 1) + value;
        }
        arguments.push_back(piece);
    }
    return arguments;
}

// Appends to due and leaves what earlier files put there. A refused entry is logged and passed
// over, so the valid entries of the same file still run although the result is false.
bool HSchedulerJob::CollectDueJobs(const std::string& jobName, const std::string& path, const struct tm& minute,
                                   std::vector<std::vector<std::string>>& due)
{
    HConfigFile file;
    HFileException error;
    if (!file.Load(path.c_str(), &error)) {
        LogError(0, "Failed to read %s", path.c_str());
        return false;
    }
    bool accepted = true;
    HBasicString<> prefix;
    // With an empty event name this yields just the part that section names of entries begin with;
    // other sections are skipped below.
    HSchedEventManager::MakeEventName("", prefix);
    // The settings file offers sections by name only, so their names are
    // taken from the header lines.
    std::vector<std::string> sections;
    {
        FILE* stream = std::fopen(path.c_str(), "re");
        if (stream) {
            char line[4096];
            while (std::fgets(line, sizeof line, stream)) {
                std::string text = line;
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                    text.pop_back();
                if (text.size() > 2 && text.front() == '[' && text.back() == ']')
                    sections.push_back(text.substr(1, text.size() - 2));
            }
            std::fclose(stream);
        }
    }
    for (const std::string& name : sections) {
        if (name.compare(0, prefix.GetLength(), prefix.GetText()) != 0 || !file.HasSection(name.c_str()))
            continue;
        HConfigSection& section = file.GetSection(name.c_str());
        HValue type;
        // An entry without its fields was unregistered.
        if (!section.Lookup("type", type))
            continue;
        if (type.GetTag() != HValue::kInteger || type.GetInt() != 1) {
            LogError(0, "Invalid entry [%s] in %s: type %s", name.c_str(), path.c_str(), type.GetString());
            accepted = false;
            continue;
        }
        HCrontabSchedule schedule;
        std::string reason;
        bool valid = true;
        // The first bad field ends the loop, and reason then tells about that field. Fields are
        // checked before the time is matched, so a broken entry is reported in every run, not only
        // when it would be due.
        for (int field = 0; field < HCrontabSchedule::kFieldCount && valid; ++field)
            valid = schedule.ParseField(field, TextOf(section, HCrontabSchedule::GetFieldName(field)), reason);
        if (!valid) {
            LogError(0, "Invalid entry [%s] in %s: %s", name.c_str(), path.c_str(), reason.c_str());
            accepted = false;
            continue;
        }
        if (!schedule.Matches(minute))
            continue;
        // The first element is argv[0], the program's name by convention; the executable that
        // really runs is named separately in posix_spawn. Arguments "-a x='1'" of the file job.ini
        // give qv -x job -a x=1.
        std::vector<std::string> command = {"qv", "-x", jobName};
        for (std::string& argument : SplitArguments(TextOf(section, "arguments")))
            command.push_back(std::move(argument));
        due.push_back(std::move(command));
    }
    return accepted;
}

bool HSchedulerJob::Execute(HServer& server, HCGIArgs&)
{
    struct tm minute {};
    // All entries are matched against the start time of this run, so one that lasts beyond the
    // minute neither skips nor doubles an entry.
    localtime_r(&m_startTime, &minute);
    const std::string folder = HSchedEventManager::GetEntryFolder();
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error code, a folder that is missing or cannot be opened gives an empty walk
    // instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".ini" && entry.is_regular_file(error))
            files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the start order and the log repeatable.
    std::sort(files.begin(), files.end());

    bool succeeded = true;
    std::vector<std::vector<std::string>> due;
    for (const std::filesystem::path& file : files) {
        const std::string jobName = file.stem().string();
        // Must come before CollectDueJobs, because the name becomes the value of "-x" there.
        if (!HSchedEventManager::IsPermittedFileName(jobName.c_str())) {
            LogError(0, "Refused entry file %s: no template for the job", file.c_str());
            succeeded = false;
            continue;
        }
        if (!CollectDueJobs(jobName, file.string(), minute, due))
            succeeded = false;
    }

    // The timed tasks decide themselves whether one is due, so they are
    // started every minute where the installation has them.
    HBasicString<> settings;
    settings.Format("%sqv.ini", GetUserDirectory().GetText());
    // The index the task job gets if it is appended next. If it is not, no index reaches this
    // value and no job is silenced.
    const size_t taskJob = due.size();
    if (server.GetSettings().cloud && FileExists(settings.GetText()))
        due.push_back({"qv", "-x", "task"});
    // The task job takes no options, so "-s" cannot quiet it; what it writes
    // is in its log, and cron would mail its console lines every minute.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Only standard output is redirected; standard error stays as inherited.
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    const std::string executable = OwnExecutable();
    std::vector<std::string> environment = JobEnvironment();
    std::vector<char*> environmentPointers = Pointers(environment);
    std::vector<std::pair<pid_t, std::string>> children;
    for (size_t index = 0; index < due.size(); ++index) {
        std::vector<std::string>& command = due[index];
        std::string shown;
        for (size_t index = 1; index < command.size(); ++index)
            shown += (index > 1 ? " " : "") + command[index];
        // argv points into command, so due must not change before the spawn has returned.
        std::vector<char*> argv = Pointers(command);
        pid_t child = 0;
        const int result =
            posix_spawn(&child, executable.c_str(), index == taskJob ? &quiet : nullptr, nullptr, argv.data(),
                        environmentPointers.data());
        if (result != 0) {
            // posix_spawn returns its error number and need not set errno, so it is put there for
            // the log call.
            errno = result;
            LogError(1, "Failed to start %s", shown.c_str());
            succeeded = false;
            continue;
        }
        LogMessage("Run %s", shown.c_str());
        children.emplace_back(child, shown);
    }
    posix_spawn_file_actions_destroy(&quiet);
    for (const auto& [child, shown] : children) {
        int status = 0;
        // A signal can interrupt the wait; without the retry the child's status would be missed.
        while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            LogMessage("Done %s", shown.c_str());
        } else {
            // A child ended by a signal has no exit code and is shown with status -1.
            LogError(0, "Failed %s (status %d)", shown.c_str(), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            succeeded = false;
        }
    }
    return succeeded;
}
