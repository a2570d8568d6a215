// A library named by a driver's registration: does the file exist, is it an ELF shared
// object of this process's class and machine (a 32-bit driver cannot be loaded by a
// 64-bit driver manager), and does the loader take it. The loading is done in a child
// process: the library's constructors run there, never in the tool, and the loader's
// message names the first dependency it misses.
#include <dlfcn.h>
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "doctor.h"

namespace {

struct ElfKind {
  bool elf = false;
  unsigned char elfClass = 0;  // ELFCLASS32 / ELFCLASS64
  unsigned char data = 0;      // ELFDATA2LSB / ELFDATA2MSB
  unsigned machine = 0;        // EM_*
};

ElfKind readElfKind(const std::string& path) {
  ElfKind kind;
  std::ifstream in(path, std::ios::binary);
  unsigned char header[20] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return kind;
  if (std::memcmp(header, ELFMAG, SELFMAG) != 0) return kind;
  kind.elf = true;
  kind.elfClass = header[EI_CLASS];
  kind.data = header[EI_DATA];
  kind.machine = kind.data == ELFDATA2MSB ? (header[18] << 8 | header[19]) : (header[19] << 8 | header[18]);
  return kind;
}

std::string machineName(unsigned machine) {
  switch (machine) {
    case EM_386: return "i386";
    case EM_X86_64: return "x86-64";
    case EM_ARM: return "ARM";
    case EM_AARCH64: return "AArch64";
    case EM_PPC64: return "PowerPC 64";
    case EM_S390: return "S/390";
    case EM_RISCV: return "RISC-V";
    default: return "machine " + std::to_string(machine);
  }
}

std::string describe(const ElfKind& kind) {
  return std::string(kind.elfClass == ELFCLASS32 ? "32-bit" : kind.elfClass == ELFCLASS64 ? "64-bit" : "unknown class") +
         " " + machineName(kind.machine);
}

// Loads the library in a child process: 0 when the loader took it, else the loader's
// message in *said.
int tryLoad(const std::string& path, std::string* said, bool* timedOut) {
  return runInChild(
      [&](int fd) {
        if (dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL)) return 0;
        const char* why = dlerror();
        if (why) (void)!write(fd, why, std::strlen(why));
        return 1;
      },
      10, said, timedOut);
}

}  // namespace

void checkLibrary(const std::string& path, const char* role, bool required, DoctorReport* report, bool mayLoad) {
  const Severity severity = required ? Severity::error : Severity::warning;
  const std::string needFor = required ? "connections through this driver fail (\"Can't open lib\")"
                                       : "the data source cannot be added or configured through the installer";
  if (path.empty()) return;
  if (path.find('/') == std::string::npos) {
    // A bare name is found on the loader's path; only loading tells.
  } else {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
      report->add(severity, "library-missing", std::string(role) + " library " + path + " does not exist: " + needFor,
                  "install the driver's package, or correct the " + std::string(role) + "= entry of the driver in "
                  "odbcinst.ini (hyvsetup register-driver)")
          .evidence.push_back(path + ": " + std::strerror(errno));
      return;
    }
    if (access(path.c_str(), R_OK) != 0) {
      report->add(severity, "library-unreadable", std::string(role) + " library " + path + " cannot be read by you",
                  "make the library readable for the users who connect")
          .evidence.push_back(path + ": " + std::strerror(errno));
      return;
    }
    const ElfKind kind = readElfKind(path);
    const ElfKind self = readElfKind("/proc/self/exe");
    if (!kind.elf) {
      report->add(severity, "library-not-elf", std::string(role) + " library " + path + " is not a shared library",
                  "point the " + std::string(role) + "= entry at the driver's .so file")
          .evidence.push_back(path + ": no ELF header");
      return;
    }
    if (self.elf && (kind.elfClass != self.elfClass || kind.machine != self.machine)) {
      Finding& f = report->add(severity, "library-architecture",
                               std::string(role) + " library " + path + " is " + describe(kind) +
                                   ", the driver manager here is " + describe(self) + ": it cannot be loaded",
                               "install the driver's build for " + describe(self) + " and register that one");
      f.evidence.push_back(path + ": ELF class " + std::to_string(kind.elfClass) + ", machine " +
                           std::to_string(kind.machine));
      f.evidence.push_back("/proc/self/exe: ELF class " + std::to_string(self.elfClass) + ", machine " +
                           std::to_string(self.machine));
      // The loader's own refusal, as second evidence.
      std::string said;
      bool timedOut = false;
      if (mayLoad) tryLoad(path, &said, &timedOut);
      if (!said.empty()) f.evidence.push_back("the loader: " + said);
      return;
    }
  }
  if (!mayLoad) return;
  std::string said;
  bool timedOut = false;
  const int status = tryLoad(path, &said, &timedOut);
  if (status == 0) return;
  Finding& f = report->add(severity, "library-not-loadable",
                           std::string(role) + " library " + path + " does not load: " + needFor,
                           "install the libraries it needs (the loader names the first one missing; ldd " + path +
                               " lists them all)");
  if (timedOut) f.evidence.push_back("loading it did not finish within 10 s");
  else if (!said.empty()) f.evidence.push_back("the loader: " + said);
  else f.evidence.push_back("the process that loaded it ended abnormally");
}
