/*
 * Holds the questionnaire as constant data: 25 entries, numbered 1 to 25 by their place, each
 * pairing a question (a menu, a typed entry or a yes/no) with the Scoring tag that says how its
 * answer counts. The option and hint tables come first because the entries name them. In the menus
 * tagged as points, the number beside an option's text is what that option is worth, so weights
 * are changed in the tables and not in code. Tables and list are constants with static storage,
 * which lets catalogue() hand out a view without copying.
 */
#include "questionnaire/Catalogue.h"

#include <array>

namespace kadlemor {
namespace {

// ---- The options and hints of questions 1 to 10 ----

// The options of question 1 carry no points: the answer sets the CPU factor.
constexpr std::array<MenuOption, 11> cpuTypeOptions = {{
    {"XT"},
    {"286"},
    {"386"},
    {"486"},
    {"Pentium"},
    {"Pentium MMX"},
    {"Cyrix/AMD"},
    {"Cyrix/AMD MMX"},
    {"Celeron"},
    {"P II"},
    {"Xeon"},
}};

// The question takes a single number, so a machine with two 200 MHz processors is entered as 400.
constexpr std::array<std::string_view, 1> cpuClockHints = {
    "Pokud mate vice procesoru, sectete jejich frekvence.",
};

// The points follow no formula: going from 128 to 256 KB adds 20, from 256 to 512 KB adds 40, and
// from 512 to 1024 KB adds 20 again.
constexpr std::array<MenuOption, 5> cacheOptions = {{
    {"0 KB", 0},
    {"128 KB", 20},
    {"256 KB", 40},
    {"512 KB", 80},
    {"1024 KB", 100},
}};

// The points do not rise with the place in the list: DVD-ROM has 60, the entry after it 50. The
// entry in the catalogue is tagged cdDvdType and not points, because question 6 depends on which
// drive was chosen here.
constexpr std::array<MenuOption, 12> cdDvdOptions = {{
    {"Zadna", 0},
    {"CD-ROM", 10},
    {"DVD-ROM", 60},
    {"Vypalovacka 1x", 50},
    {"Vypalovacka 2x", 60},
    {"Vypalovacka 4x", 75},
    {"Vypalovacka 6x", 90},
    {"Prepisovacka 2x", 85},
    {"Prepisovacka 4x", 95},
    {"Prepisovacka 6x", 110},
    {"Vypal/Prepal + CD-ROM", 80},
    {"Vypal/Prepal + DVD-ROM", 130},
}};

// The cards are graded against the SB 16: anything worse gets 30, the card itself or a compatible
// one 50, and the named better ones 75 to 110.
constexpr std::array<MenuOption, 6> soundCardOptions = {{
    {"Zadna", 0},
    {"Horsi nez SB 16", 30},
    {"SB 16 nebo kompatibilni", 50},
    {"AWE 32", 75},
    {"AWE 64", 90},
    {"SB 128", 110},
}};

// The desktop is the baseline with 0, so this menu rewards a portable (40) or a server (80) and
// has no entry for none.
constexpr std::array<MenuOption, 3> computerKindOptions = {{
    {"Stolni pocitac", 0},
    {"Prenosny pocitac", 40},
    {"Server", 80},
}};

// ---- The options and hints of questions 11 to 25 ----

constexpr std::array<MenuOption, 6> extraDriveOptions = {{
    {"Zadna", 0},
    {"Zip 100 MB", 50},
    {"Zip 120 MB", 55},
    {"Jazz 1 GB", 75},
    {"Jazz 2 GB", 90},
    {"SyQuest 270 MB", 55},
}};

// Two kinds share 75 points, so the points alone do not tell which printer was chosen.
constexpr std::array<MenuOption, 6> printerOptions = {{
    {"Zadna", 0},
    {"Jehlickova", 50},
    {"Inkoustova", 75},
    {"Bublinkova", 75},
    {"Laserova", 90},
    {"Barevna Laserova", 120},
}};

// There is no entry for having no monitor: CGA is the lowest at 0. The last entry takes whatever
// is better than the resolutions listed, at 260.
constexpr std::array<MenuOption, 12> monitorTypeOptions = {{
    {"CGA", 0},
    {"Herkules", 20},
    {"EGA", 50},
    {"VGA 640*480", 75},
    {"VGA 800*600", 100},
    {"VGA 1024*768", 150},
    {"VGA 1280*1024", 170},
    {"VGA 1600*1200", 200},
    {"VGA 1600*1280", 210},
    {"VGA 1800*1350", 230},
    {"VGA 1800*1440", 240},
    {"Lepsi", 260},
}};

// Each size ends with the inch sign.
constexpr std::array<MenuOption, 8> monitorSizeOptions = {{
    {"< 14\"", 0},
    {"14\"", 20},
    {"15\"", 40},
    {"17\"", 60},
    {"19\"", 80},
    {"20\"", 90},
    {"21\"", 100},
    {"> 21\"", 110},
}};

// The last entry is open-ended, so any joystick above the ordinary one gets the same 40.
constexpr std::array<MenuOption, 3> joystickOptions = {{
    {"Zadny", 0},
    {"Obycejny", 20},
    {"Lepsi", 40},
}};

// The rated speakers are steps, not a rate per watt: 40 W gives 40 points, but 80 W gives 50 and
// 240 W gives 90. The last entry covers anything above.
constexpr std::array<MenuOption, 9> soundOutputOptions = {{
    {"Zadne", 0},
    {"Sluchatka", 10},
    {"Repro z walkmana", 20},
    {"Repro 25 W", 30},
    {"Repro 40 W", 40},
    {"Repro 80 W", 50},
    {"Repro 120 W", 70},
    {"Repro 240 W", 90},
    {"Vice", 100},
}};

// A keyboard without the Windows keys is worth more (40) than one with them (30), so the order of
// the points is a judgement, not a count of features.
constexpr std::array<MenuOption, 4> keyboardOptions = {{
    {"Zadna", 0},
    {"S okennima tlacitkama", 30},
    {"Bez okennich tlacitek", 40},
    {"Ergonomicka (zkroucena)", 50},
}};

// After the 0 for no mouse, the points climb by 10 an entry, from 20 to 60.
constexpr std::array<MenuOption, 6> mouseOptions = {{
    {"Zadna", 0},
    {"Standartni 2 tlacitka", 20},
    {"Standartni 3 tlacitka", 30},
    {"S posuvnym tlacitkem", 40},
    {"S posuvnym koleckem", 50},
    {"Se dvema posuvnyma koleckama", 60},
}};

// The decimal commas are part of the text shown; the number that counts is the one after it.
constexpr std::array<MenuOption, 8> internetOptions = {{
    {"Zadne", 0},
    {"Modem 14,4 KB", 20},
    {"Modem 28,8 KB", 40},
    {"Modem 33,6 KB", 50},
    {"Modem 56,6 KB", 70},
    {"Linka > 0,5 MB", 120},
    {"Linka > 1 MB", 150},
    {"Linka < 1 MB", 250},
}};

// Each entry joins the kind of link with the class of the machines on it, so both weigh in: a 486
// gives 40 by cable and 70 by IPX.
constexpr std::array<MenuOption, 8> networkOptions = {{
    {"Zadne", 0},
    {"Kabel s 386", 20},
    {"Kabel s 486", 40},
    {"Kabel s Pentiem", 50},
    {"Kabel s Pentiem II", 70},
    {"IPX s 486", 70},
    {"IPX s Pentii", 120},
    {"IPX s Pentii II", 200},
}};
// The slower side decides: a 486 cabled to a Pentium II is to be entered as a 486, for 40 points
// and not 70.
constexpr std::array<std::string_view, 1> networkHints = {
    "Pokud je vas pocitac pomalejsi, nez okolni zadejte rychlost sveho!",
};

// Graded against two reference cards, so a card not named here is placed by comparison: one
// between the two has to be matched to the nearer.
constexpr std::array<MenuOption, 5> acceleratorOptions = {{
    {"Zadny", 0},
    {"Horsi nez Voodoo 1", 30},
    {"Srovnatelny s Voodoo 1", 70},
    {"Srovnatelny s Voodoo 2", 110},
    {"Lepsi nez Voodoo 2", 150},
}};

// One choice only, so a card with both output and reception has no entry of its own; reception is
// worth more, 50 against 20.
constexpr std::array<MenuOption, 3> televisionOptions = {{
    {"Zadne propojeni/prijmani", 0},
    {"Karta s TV-OUTem", 20},
    {"Karta s prijmacem TV", 50},
}};

// The sizes are approximate, so a disk between two entries goes to the nearer one. From 3,3 GB on,
// each entry adds 20 points, up to 240 for anything above 12 GB.
constexpr std::array<MenuOption, 13> diskSizeOptions = {{
    {"< 500 MB", 0},
    {"cca 800 MB", 20},
    {"cca 1,2 GB", 50},
    {"cca 2,1 GB", 75},
    {"cca 2,5 GB", 80},
    {"cca 3,3 GB", 100},
    {"cca 4 GB", 120},
    {"cca 5,1 GB", 140},
    {"cca 6,4 GB", 160},
    {"cca 8 GB", 180},
    {"cca 10 GB", 200},
    {"cca 12 GB", 220},
    {"> 12 GB", 240},
}};
// The points are for the total: two 4 GB disks are entered as 8 GB for 180, not counted as 120
// twice.
constexpr std::array<std::string_view, 1> diskSizeHints = {
    "V pripade, ze mate vice disku, sectete jejich kapacity.",
};

// The menu takes one answer, so combinations are entries of their own with their own points, not
// sums: NT has 40 and Linux/Unix 70, but the two together have 100. A new system therefore needs
// an entry for each combination that should count.
constexpr std::array<MenuOption, 9> operatingSystemOptions = {{
    {"Windows 95/98/CE", 0},
    {"Windows NT", 40},
    {"Linux/Unix", 70},
    {"Dos", 10},
    {"Dos + Win 3.x", 20},
    {"W 95/98/CE + NT", 50},
    {"W 95/98/CE + NT + Linux/Unix", 120},
    {"W 95/98/CE + Linux/Unix", 90},
    {"W NT + Linux/Unix", 100},
}};

// ---- The catalogue ----

constexpr std::array<CatalogueEntry, catalogueSize> questions = {{
    // Questions 1 to 10.
    {MenuQuestion{"TYP CPU - MOZNOSTI", cpuTypeOptions, 21, {}, "Zadej typ CPU: "}, Scoring::cpuType},
    {EntryQuestion{cpuClockHints, "Zadej frekvenci CPU v MHZ (u Cyrixu a AMD skutecnou): "}, Scoring::cpuMhz},
    {MenuQuestion{"VELIKOST CACHE", cacheOptions, 16, {}, "Zadej velikost cache: "}, Scoring::points},
    {EntryQuestion{{}, "Zadej velikost pameti RAM v MB: "}, Scoring::ramMb},
    // The only menu whose answer keeps 16 bits: 258 is not option 2 here.
    {MenuQuestion{"CD/DVD", cdDvdOptions, 29, {}, "Zadej typ mechaniky na CD/DVD: ", 16}, Scoring::cdDvdType},
    // Asked only after a CD-ROM drive.
    {EntryQuestion{{}, "Zadej kolika rychlostni CD-ROM mas: "}, Scoring::cdSpeed},
    {MenuQuestion{"TYP ZVUKOVE KARTY", soundCardOptions, 29, {},
                  "Zadej typ zvukove karty: "}, Scoring::points},
    {YesNoQuestion{"Mas mikrofon (A/N): ", 20}, Scoring::points},
    {MenuQuestion{"TYP (POZITI) POCITACE", computerKindOptions, 24, {},
                  "Zadej pouziti kompu: "}, Scoring::points},
    // An amount the score sheet cannot hold is refused and asked again.
    {EntryQuestion{{}, "Zadej velikost pameti graficke karty v MB (pro 512 KB - 0.5...): ",
                   NumberKind::realNumber}, Scoring::graphicsMb},
    // Questions 11 to 25.
    {MenuQuestion{"NESTANDARTNI MECHANIKY", extraDriveOptions, 25, {},
                  "Zadej typ nestandartni mechaniky: "}, Scoring::points},
    {MenuQuestion{"TYP TISKARNY", printerOptions, 23, {}, "Zadej typ tiskarny: "}, Scoring::points},
    {YesNoQuestion{"Mas scaner (A/N): ", 40}, Scoring::points},
    {MenuQuestion{"TYP MONITORU", monitorTypeOptions, 20, {}, "Zadej typ monitoru: "}, Scoring::points},
    {MenuQuestion{"VELIKOST MONITORU", monitorSizeOptions, 19, {},
                  "Zadej kolik palcu ma tvuj monitor: "}, Scoring::points},
    {MenuQuestion{"JOYSTICK", joystickOptions, 14, {}, "Zadej typ joysticku: "}, Scoring::points},
    {MenuQuestion{"ZVUKOVY VYSTUP", soundOutputOptions, 22, {}, "Zadej typ repro: "}, Scoring::points},
    {MenuQuestion{"KLAVESNICE", keyboardOptions, 29, {}, "Zadej typ klavesnice: "}, Scoring::points},
    {MenuQuestion{"MOUSE", mouseOptions, 34, {}, "Zadej typ mysi: "}, Scoring::points},
    {MenuQuestion{"TYP PRIPOJENI K INETU", internetOptions, 23, {},
                  "Zadej typ pripojeni k Internetu: "}, Scoring::points},
    {MenuQuestion{"TYP PROPOJENI", networkOptions, 24, networkHints,
                  "Zadej typ propojeni s okolnimi pocitaci: "}, Scoring::points},
    {MenuQuestion{"TYP 3D AKCELERATORU", acceleratorOptions, 28, {},
                  "Zadej typ 3d akceleratoru: "}, Scoring::points},
    {MenuQuestion{"TV A GRAFICKA KARTA", televisionOptions, 32, {},
                  "Zadej vztah mezi TV a kompem: "}, Scoring::points},
    {MenuQuestion{"VELIKOST DISKU", diskSizeOptions, 16, diskSizeHints,
                  "Zadej velikost HDD: "}, Scoring::points},
    {MenuQuestion{"OPERACNI SYSTEMY", operatingSystemOptions, 34, {},
                  "Zadej nejlepe vyhovujici kombinaci OS: "}, Scoring::points},
}};

}  // namespace

// The span refers to the constant list, so it stays valid for the whole run and costs no copy. Its
// length is part of its type, and question n is at index n - 1: the disk size, question 24, is at
// 23.
std::span<const CatalogueEntry, catalogueSize> catalogue() { return questions; }

}  // namespace kadlemor
