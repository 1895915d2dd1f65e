#include "gadget_claims.h"

#include "zarvo/files/output_file.h"
#include "zarvo/files/regular_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace zarvo::vp {
namespace {

namespace fs = std::filesystem;

constexpr char kClaimFolder[] = "/run/zarvo-virtual-printer/gadgets";
constexpr char kGadgetRoot[] = "/sys/kernel/config/usb_gadget";
// Where a face mounts the FunctionFS of its serial function (acm_function.cpp).
constexpr char kOwnFfsMounts[] = "/run/zarvo-ffs-";

struct Claim {
    pid_t pid = 0;
    std::string startTime;
};

// The start time of a process, in clock ticks since boot (field 22 of /proc/PID/stat); it
// tells a process from a later one that was given the same id. Empty when it is gone.
std::string StartTimeOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) {
        return {};
    }
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string field;
    for (int number = 3; number <= 22 && fields >> field; ++number) {
    }
    return field;
}

std::optional<Claim> ReadClaim(const std::string& name) {
    const files::SmallFile file =
        files::ReadSmallFile(std::string(kClaimFolder) + "/" + name, 128, files::Links::kRefuse);
    Claim claim;
    std::istringstream words(file.text);
    if (!file.read || !(words >> claim.pid >> claim.startTime) || claim.pid <= 0) {
        return std::nullopt;
    }
    return claim;
}

bool Alive(const Claim& claim) {
    return StartTimeOf(claim.pid) == claim.startTime;
}

struct Step {
    enum Kind { kUnbind, kUnlink, kUnmount, kRemove } kind;
    std::string path;
};

std::vector<fs::path> Entries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code failed;
    for (fs::directory_iterator entry(folder, failed), end; !failed && entry != end;
         entry.increment(failed)) {
        entries.push_back(entry->path());
    }
    return entries;
}

// A field of the mount table, whose blanks and backslashes stand as "\\040" and the like.
std::string Unescaped(const std::string& field) {
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string text;
    for (std::size_t at = 0; at < field.size(); ++at) {
        if (field[at] == '\\' && at + 3 < field.size() && octal(field[at + 1]) &&
            octal(field[at + 2]) && octal(field[at + 3])) {
            text.push_back(static_cast<char>((field[at + 1] - '0') * 64 +
                                             (field[at + 2] - '0') * 8 + (field[at + 3] - '0')));
            at += 3;
        } else {
            text.push_back(field[at]);
        }
    }
    return text;
}

// The mount points of the FunctionFS of instance, from this process's mount table.
std::vector<std::string> FunctionFsMounts(const std::string& instance) {
    std::vector<std::string> mounts;
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);) {
        const std::size_t separator = line.find(" - ");
        if (separator == std::string::npos) {
            continue;
        }
        std::istringstream before(line.substr(0, separator));
        std::istringstream after(line.substr(separator + 3));
        std::string id, parent, device, root, mountPoint, type, source;
        before >> id >> parent >> device >> root >> mountPoint;
        after >> type >> source;
        if (type == "functionfs" && source == instance) {
            mounts.push_back(Unescaped(mountPoint));
        }
    }
    return mounts;
}

std::vector<Step> RemovalSteps(const std::string& name) {
    const fs::path gadget = fs::path(kGadgetRoot) / name;
    std::vector<Step> steps;
    std::error_code failed;
    if (!fs::is_directory(gadget, failed)) {
        return steps;
    }
    std::string udc;
    std::getline(std::ifstream(gadget / "UDC"), udc);
    if (!udc.empty()) {
        steps.push_back({Step::kUnbind, gadget / "UDC"});
    }
    for (const fs::path& link : Entries(gadget / "os_desc")) {
        if (fs::is_symlink(link, failed)) {
            steps.push_back({Step::kUnlink, link});
        }
    }
    for (const fs::path& config : Entries(gadget / "configs")) {
        for (const fs::path& entry : Entries(config)) {
            if (fs::is_symlink(entry, failed)) {
                steps.push_back({Step::kUnlink, entry});
            }
        }
        for (const fs::path& strings : Entries(config / "strings")) {
            steps.push_back({Step::kRemove, strings});
        }
        steps.push_back({Step::kRemove, config});
    }
    for (const fs::path& function : Entries(gadget / "functions")) {
        const std::string kind = function.filename();
        if (kind.starts_with("ffs.")) {
            for (const std::string& mount : FunctionFsMounts(kind.substr(4))) {
                steps.push_back({Step::kUnmount, mount});
                if (mount.starts_with(kOwnFfsMounts)) {
                    steps.push_back({Step::kRemove, mount});
                }
            }
        }
        steps.push_back({Step::kRemove, function});
    }
    for (const fs::path& strings : Entries(gadget / "strings")) {
        steps.push_back({Step::kRemove, strings});
    }
    steps.push_back({Step::kRemove, gadget});
    return steps;
}

// Carries the steps out; the first that fails stops them, and the reason returned says which.
std::string CarryOut(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        bool done = false;
        const char* verb = "";
        switch (step.kind) {
        case Step::kUnbind: {
            verb = "unbind";
            const int fd = ::open(step.path.c_str(), O_WRONLY | O_CLOEXEC);
            done = fd >= 0 && ::write(fd, "\n", 1) == 1;
            if (fd >= 0) {
                ::close(fd);
            }
            break;
        }
        case Step::kUnlink:
            verb = "remove";
            done = ::unlink(step.path.c_str()) == 0;
            break;
        case Step::kUnmount:
            verb = "unmount";
            done = ::umount(step.path.c_str()) == 0;
            break;
        case Step::kRemove:
            verb = "remove";
            done = ::rmdir(step.path.c_str()) == 0;
            break;
        }
        if (!done) {
            return std::string("cannot ") + verb + " " + step.path + ": " + std::strerror(errno);
        }
    }
    return {};
}

std::string Quoted(const std::string& path) {
    std::string quoted = "'";
    for (char c : path) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

bool HasPrinterFunction(const fs::path& gadget) {
    for (const fs::path& function : Entries(gadget / "functions")) {
        if (function.filename().string().starts_with("printer.")) {
            return true;
        }
    }
    return false;
}

} // namespace

GadgetClaim::~GadgetClaim() {
    if (!path_.empty()) {
        ::unlink(path_.c_str());
    }
}

std::string GadgetClaim::Take(const std::string& name) {
    if (const std::optional<Claim> other = ReadClaim(name); other && Alive(*other)) {
        return "a gadget named " + name + " belongs to the virtual printer process " +
               std::to_string(other->pid) + ", still running: give --name";
    }
    std::error_code failed;
    if (fs::exists(fs::path(kGadgetRoot) / name, failed)) {
        return "a gadget named " + name + " exists already in " + kGadgetRoot +
               " (no running virtual printer claims it: give --name, or remove it with: " +
               RemovalCommands(name) + ")";
    }
    fs::create_directories(kClaimFolder, failed);
    const std::string path = std::string(kClaimFolder) + "/" + name;
    const files::OutputFile file = files::OpenOutputFile(path, files::WriteMode::kTruncate);
    const std::string text = std::to_string(::getpid()) + " " + StartTimeOf(::getpid()) + "\n";
    const bool written = file.fd >= 0 && ::write(file.fd, text.data(), text.size()) ==
                                             static_cast<ssize_t>(text.size());
    const std::string reason = file.fd < 0 ? file.reason : std::strerror(errno);
    if (file.fd >= 0) {
        ::close(file.fd);
    }
    if (!written) {
        return "cannot keep the claim " + path + " on the gadget: " + reason;
    }
    path_ = path;
    return {};
}

void RemoveLeftoverGadgets() {
    for (const fs::path& claimPath : Entries(kClaimFolder)) {
        const std::string name = claimPath.filename();
        const std::optional<Claim> claim = ReadClaim(name);
        if (claim && Alive(*claim)) {
            continue;
        }
        const std::vector<Step> steps = RemovalSteps(name);
        if (const std::string error = CarryOut(steps); !error.empty()) {
            std::fprintf(stderr,
                         "zarvo-virtual-printer gadget: the gadget %s of a virtual printer that "
                         "is gone stays: %s\n",
                         name.c_str(), error.c_str());
            continue;
        }
        if (!steps.empty()) {
            std::fprintf(stderr,
                         "zarvo-virtual-printer gadget: removed the gadget %s, left behind by "
                         "the virtual printer process %d, which is gone\n",
                         name.c_str(), claim ? static_cast<int>(claim->pid) : 0);
        }
        ::unlink(claimPath.c_str());
    }
}

pid_t ClaimantOf(const std::string& name) {
    const std::optional<Claim> claim = ReadClaim(name);
    return claim && Alive(*claim) ? claim->pid : 0;
}

std::string RemovalCommands(const std::string& name) {
    std::string commands;
    for (const Step& step : RemovalSteps(name)) {
        static constexpr const char* kCommands[] = {"echo >", "rm", "umount", "rmdir"};
        commands += (commands.empty() ? "" : "; ") + std::string(kCommands[step.kind]) + " " +
                    Quoted(step.path);
    }
    return commands;
}

std::string GadgetsInTheWay() {
    std::string said;
    for (const fs::path& gadget : Entries(kGadgetRoot)) {
        if (!HasPrinterFunction(gadget)) {
            continue;
        }
        const std::string name = gadget.filename();
        const pid_t owner = ClaimantOf(name);
        said += (said.empty() ? "" : "; ") +
                (owner != 0 ? "the printer of " + name + ", of the virtual printer process " +
                                  std::to_string(owner) +
                                  ", still running: run one at a time, or one with --gadgets N "
                                  "for several printers"
                            : "the printer of " + name +
                                  ", which no running virtual printer claims: remove it with: " +
                                  RemovalCommands(name));
    }
    return said;
}

} // namespace zarvo::vp
