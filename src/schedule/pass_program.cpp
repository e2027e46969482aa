/*
 * Splits a command line into words, turns the facts of a pass into environment variables, and runs
 * a program with both as the leader of its own process group. Control goes through start(), then
 * repeated poll() calls, with stop() when the program should end. The process group number equals
 * pid_, so signals go to -pid_ and reach the children too. Time comes only from the caller, so
 * stop() and poll() must be given the same clock. Once the first process is reaped, wait_status_
 * supplies the exit status and the ending text.
 */
#include "schedule/pass_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "clock/date_text.h"

extern char** environ;

namespace vistrak::schedule {

// One pass over the text, with the word under construction kept across quoted and bare parts, so
// a'b c'd gives the single word "ab cd". Only an unquoted blank, tab or line end closes a word.
CommandWords split_command(std::string_view text) {
    CommandWords out;
    std::string word;
    bool in_word = false;  // a word has begun (even an empty '' one)
    std::size_t i = 0;
    // Drops the words gathered so far, so a failed result never carries part of a command.
    const auto fail = [&out](const char* why) {
        out.ok = false;
        out.words.clear();
        out.problem = why;
        return out;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (in_word) out.words.push_back(word);
            word.clear();
            in_word = false;
            ++i;
        } else if (c == '\\') {
            if (i + 1 >= text.size()) return fail("ends in a '\\' with nothing after it");
            // A joined line end adds nothing and leaves in_word alone, so by itself it neither
            // starts nor ends a word.
            if (text[i + 1] != '\n') {
                word += text[i + 1];
                in_word = true;
            }
            i += 2;
        } else if (c == '\'') {
            const std::size_t close = text.find('\'', i + 1);
            if (close == std::string_view::npos) return fail("has an unclosed '");
            word.append(text.substr(i + 1, close - i - 1));
            in_word = true;
            i = close + 1;
        } else if (c == '"') {
            in_word = true;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                const char d = text[i];
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                // Before any other character the backslash is kept as text: "a\b" in double quotes
                // stays three characters.
                if (d == '\\' && i + 1 < text.size() &&
                    std::strchr("\"\\$`\n", text[i + 1]) != nullptr) {
                    if (text[i + 1] != '\n') word += text[i + 1];
                    i += 2;
                    continue;
                }
                word += d;
                ++i;
            }
            if (!closed) return fail("has an unclosed \"");
        } else {
            word += c;
            in_word = true;
            ++i;
        }
    }
    if (in_word) out.words.push_back(word);
    // Reached for empty or blank text. A lone '' does count as a word here; start() is what
    // refuses an empty program name.
    if (out.words.empty()) return fail("names no program");
    out.ok = true;
    return out;
}

Environment pass_environment(const PassFacts& pass) {
    // Zero or less becomes an empty value, but the name is still set, so a value inherited from
    // vistrak's own environment cannot show through.
    const auto hz = [](long long value) { return value > 0 ? std::to_string(value) : ""; };
    char elevation[32];
    std::snprintf(elevation, sizeof elevation, "%.1f", pass.max_elevation_deg);
    return {
        {"VISTRAK_SATELLITE", pass.satellite},
        {"VISTRAK_CATALOGUE", pass.catalogue >= 0 ? std::to_string(pass.catalogue) : ""},
        {"VISTRAK_RISE", iso_utc(pass.rise_utc_s)},
        {"VISTRAK_CULMINATION", iso_utc(pass.culmination_utc_s)},
        {"VISTRAK_SET", iso_utc(pass.set_utc_s)},
        {"VISTRAK_MAX_ELEVATION", elevation},
        {"VISTRAK_DOWNLINK_HZ", hz(pass.downlink_hz)},
        {"VISTRAK_UPLINK_HZ", hz(pass.uplink_hz)},
        {"VISTRAK_MODE", pass.mode},
        {"VISTRAK_TRANSMITTER", pass.transmitter},
        {"VISTRAK_WORK_FROM", iso_utc(pass.work_from_utc_s)},
        {"VISTRAK_WORK_TO", iso_utc(pass.work_to_utc_s)},
    };
}

PassProgram::~PassProgram() {
    // pid_ stays at -1 until a start succeeds, and a reaped process needs no further wait.
    if (pid_ <= 0 || reaped_ || let_go_) return;
    kill(-pid_, SIGKILL);
    // This wait blocks, but SIGKILL cannot be caught or ignored. It collects the exit status, so
    // no zombie remains, and is repeated when a signal interrupts it.
    while (waitpid(pid_, &wait_status_, 0) < 0 && errno == EINTR) {
    }
}

bool PassProgram::start(const std::vector<std::string>& words, const Environment& pass,
                        const std::string& log_path) {
    // One object starts one program at most: a failed start also leaves idle, so another try needs
    // a new object.
    if (state_ != State::idle) {
        problem_ = "was started already";
        return false;
    }
    // Set in advance, so that each early return below leaves the state failed; only a successful
    // spawn replaces it.
    state_ = State::failed;
    if (words.empty() || words.front().empty()) {
        problem_ = "names no program";
        return false;
    }
    // vistrak's environment with the pass's names put in.
    std::vector<std::string> environment;
    // Inherited entries whose name the pass also sets are left out, because a duplicate name would
    // leave it to the program which value it finds.
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const char* eq = std::strchr(*e, '=');
        const std::string name =
            eq != nullptr ? std::string(*e, static_cast<std::size_t>(eq - *e)) : std::string(*e);
        bool replaced = false;
        for (const auto& [n, v] : pass) replaced = replaced || n == name;
        if (!replaced) environment.emplace_back(*e);
    }
    for (const auto& [n, v] : pass) environment.push_back(n + "=" + v);
    std::vector<char*> envp, argv;
    // Pointers are taken only once the vector is complete: a later push_back could move the
    // strings and leave them dangling.
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = words;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // O_CLOEXEC keeps this descriptor out of the program; the copies made on 1 and 2 do not
    // inherit the flag and stay open.
    const int log = open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (log < 0) {
        problem_ = "cannot open its log " + log_path + ": " + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, log, 1);
    posix_spawn_file_actions_adddup2(&actions, log, 2);
    // Its own process group, so that the end reaches whatever it starts;
    // no signal blocked and every one at its default (vistrak ignores
    // SIGPIPE, which a program would otherwise inherit).
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The dispositions of SIGKILL and SIGSTOP cannot be changed, so they are left out of the set
    // to reset.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    // Group 0 means a new group numbered like the child's pid, which is what makes kill(-pid_,
    // ...) valid later.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(log);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (error != 0) {
        problem_ = "cannot start " + words.front() + ": " + std::strerror(error);
        return false;
    }
    pid_ = pid;
    state_ = State::running;
    return true;
}

void PassProgram::stop(double now_s, double kill_after_s) {
    if (state_ != State::running) return;
    kill(-pid_, SIGTERM);
    state_ = State::stopping;
    // With now_s 100 and kill_after_s 10, a poll at 109.9 still waits and one at 110 sends
    // SIGKILL.
    kill_at_s_ = now_s + kill_after_s;
}

// Reaps first, then kills if the time has come, then decides whether it has ended. A first process
// killed in this call is usually reaped by a later one, so callers keep polling until the state is
// ended.
PassProgram::State PassProgram::poll(double now_s) {
    if (state_ != State::running && state_ != State::stopping) return state_;
    if (!reaped_) {
        pid_t got;
        do {
            got = waitpid(pid_, &wait_status_, WNOHANG);
        } while (got < 0 && errno == EINTR);
        // ECHILD means there is no such child left to wait for; taking it as reaped keeps the
        // state from staying at running forever.
        if (got == pid_ || (got < 0 && errno == ECHILD)) reaped_ = true;
    }
    if (state_ == State::stopping && !killed_ && now_s >= kill_at_s_) {
        // The group outlives its first process while any of it is left,
        // and its number is not given to another while it does.
        if (!reaped_ || kill(-pid_, 0) == 0) kill(-pid_, SIGKILL);
        killed_ = true;
    }
    // Without a stop(), the end of the first process is enough, even if its children go on. After
    // SIGKILL the group is no longer checked.
    if (reaped_) {
        // After SIGTERM what the first process started is given its time too.
        const bool group_left = state_ == State::stopping && !killed_ && kill(-pid_, 0) == 0;
        if (!group_left) state_ = State::ended;
    }
    return state_;
}

// Gives -1 until poll() has reaped the process; an end by SIGTERM (15) gives 143.
int PassProgram::exit_status() const {
    if (!reaped_) return -1;
    if (WIFEXITED(wait_status_)) return WEXITSTATUS(wait_status_);
    if (WIFSIGNALED(wait_status_)) return 128 + WTERMSIG(wait_status_);
    return -1;
}

std::string PassProgram::ending_text() const {
    if (!reaped_) return "";
    if (WIFEXITED(wait_status_))
        return "exited with status " + std::to_string(WEXITSTATUS(wait_status_));
    if (WIFSIGNALED(wait_status_)) {
        // The signal's own name, the same on every system and in every language.
        static const std::pair<int, const char*> names[] = {
            {SIGTERM, "SIGTERM"}, {SIGKILL, "SIGKILL"}, {SIGINT, "SIGINT"},   {SIGHUP, "SIGHUP"},
            {SIGQUIT, "SIGQUIT"}, {SIGABRT, "SIGABRT"}, {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},
            {SIGFPE, "SIGFPE"},   {SIGILL, "SIGILL"},   {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"},
            {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}};
        const int sig = WTERMSIG(wait_status_);
        for (const auto& [number, name] : names)
            if (number == sig) return std::string("ended by ") + name;
        return "ended by signal " + std::to_string(sig);
    }
    return "ended";
}

}  // namespace vistrak::schedule
