// Loads each USB library by its file name with the system loader, as the programs do, and
// checks that it exports exactly the symbols of its public header with the right kind:
// functions as functions, the eight operation variables as pointer-sized data.
#include "zarvo/common/library_loader.h"
#include "zarvo/zarvo.h"

#include <cstdint>
#include <dlfcn.h>
#include <elf.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <link.h>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Selects the ELF type that EverySymbolHasItsKind expects: STT_FUNC for a function, STT_OBJECT of
// pointer size for a variable.
enum class Kind { Function, Variable };

struct Symbol {
    std::string name;
    Kind kind;
};

// The defined global symbols of a shared library, read from its .dynsym section.
std::set<std::string> ExportedNames(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(file)), {});
    std::set<std::string> names;
    // A missing or very short file gives an empty set, so the comparison in ExportsNothingElse
    // fails instead of a header being read past the end.
    if (image.size() < sizeof(Elf64_Ehdr)) {
        return names;
    }
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    // ELF offsets count from the start of the file, so each table is found by adding its offset to
    // the image.
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) {
            continue;
        }
        // For a symbol table, sh_link is the index of the section holding its strings, and st_name
        // below is an offset into that section.
        const char* strings = image.data() + sections[sections[i].sh_link].sh_offset;
        const auto* symbols =
            reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
        const std::size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (std::size_t s = 0; s < count; ++s) {
            const unsigned bind = ELF64_ST_BIND(symbols[s].st_info);
            // Undefined entries are what the library imports from others, and local ones are
            // invisible to dlsym. Weak definitions count, since the loader resolves them too.
            if (symbols[s].st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK)) {
                names.insert(strings + symbols[s].st_name);
            }
        }
    }
    return names;
}

struct LibraryCase {
    const char* fileName;
    std::vector<Symbol> symbols;
};

// GoogleTest finds this by its name and argument types and uses it to show the parameter in place
// of the raw bytes of the structure.
void PrintTo(const LibraryCase& library, std::ostream* out) {
    *out << library.fileName;
}

class ExportsTest : public testing::TestWithParam<LibraryCase> {
protected:
    // When the assertion fails the test body is skipped but TearDown still runs, which is why
    // TearDown checks for null.
    void SetUp() override {
        library_ = zarvo::LoadLibraryByName(GetParam().fileName);
        ASSERT_NE(library_, nullptr) << dlerror();
    }
    void TearDown() override {
        if (library_ != nullptr) {
            dlclose(library_);
        }
    }
    void* library_ = nullptr;
};

TEST_P(ExportsTest, EverySymbolHasItsKind) {
    for (const Symbol& symbol : GetParam().symbols) {
        SCOPED_TRACE(symbol.name);
        void* address = dlsym(library_, symbol.name.c_str());
        ASSERT_NE(address, nullptr) << dlerror();
        Dl_info info{};
        void* extra = nullptr;
        // RTLD_DL_SYMENT makes dladdr1 hand back the symbol table entry itself. The type and size
        // are needed, and dlsym returns only an address.
        ASSERT_NE(dladdr1(address, &info, &extra, RTLD_DL_SYMENT), 0);
        const auto* entry = static_cast<const ElfW(Sym)*>(extra);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(info.dli_sname, symbol.name.c_str());
        if (symbol.kind == Kind::Function) {
            EXPECT_EQ(ELF64_ST_TYPE(entry->st_info), STT_FUNC);
        } else {
            EXPECT_EQ(ELF64_ST_TYPE(entry->st_info), STT_OBJECT);
            EXPECT_EQ(entry->st_size, sizeof(void*));
        }
    }
}

TEST_P(ExportsTest, ExportsNothingElse) {
    // The library was loaded by bare file name, so the path the loader settled on is taken from
    // its link map; the file read is then the one in use.
    link_map* map = nullptr;
    ASSERT_EQ(dlinfo(library_, RTLD_DI_LINKMAP, &map), 0);
    std::set<std::string> expected;
    for (const Symbol& symbol : GetParam().symbols) {
        expected.insert(symbol.name);
    }
    // Comparing whole sets catches both a symbol that is missing and one that is exported by
    // accident.
    EXPECT_EQ(ExportedNames(map->l_name), expected);
}

const Symbol F(const char* name) {
    return {name, Kind::Function};
}
const Symbol V(const char* name) {
    return {name, Kind::Variable};
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, ExportsTest,
    testing::Values(
        LibraryCase{"libzarvo.so",
                    {F("proc_address"), F("ordinal_9"), V("Get_Handle"), V("Locate_Device"),
                     V("Close_Port"), V("USB_Status"), V("Read_Data"), V("Write_Data"),
                     V("Timeout_Port"), V("USB_Control")}},
        LibraryCase{"libzarvo_api.so",
                    {F("USB_Find"), F("USB_LocateAndOpenDevice"), F("USB_Close"), F("USB_Timeout"),
                     F("Write_USB"), F("Read_USB"), F("Status_USB")}}),
    [](const testing::TestParamInfo<LibraryCase>& info) {
        // Test names may hold only letters, digits and underscores, so the file name with its dot
        // cannot serve.
        return std::string(info.param.fileName) == "libzarvo.so" ? "console" : "gui";
    });

// The eight variables are null until proc_address has set them, each to a callable entry.
TEST(ConsoleBindingTest, ProcAddressSetsEveryOperation) {
    void* library = zarvo::LoadLibraryByName("libzarvo.so");
    ASSERT_NE(library, nullptr) << dlerror();
    const char* operations[] = {"Get_Handle", "Locate_Device", "Close_Port",   "USB_Status",
                                "Read_Data",  "Write_Data",    "Timeout_Port", "USB_Control"};
    for (const char* name : operations) {
        // dlsym gives the address of the variable, so one dereference yields the pointer stored in
        // it. This has to run before bind, which fills the variables in.
        EXPECT_EQ(*static_cast<void**>(dlsym(library, name)), nullptr) << name;
    }
    // decltype takes the function type from the header without using the function, so the call
    // goes through the loaded library's entry.
    auto bind = reinterpret_cast<decltype(&proc_address)>(dlsym(library, "proc_address"));
    ASSERT_NE(bind, nullptr);
    EXPECT_EQ(bind(library), 0);
    for (const char* name : operations) {
        EXPECT_NE(*static_cast<void**>(dlsym(library, name)), nullptr) << name;
    }
    dlclose(library);
}

} // namespace
