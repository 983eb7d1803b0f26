// The 25 questions of the test as constant data, and the actions through
// which their answers reach the score sheet.

#include "questionnaire/Catalogue.h"

#include <array>

#include "questionnaire/TestRun.h"

namespace kadlemor {
namespace {

// A menu without its accept action; the action needs the run's score sheet.
struct MenuData {
    std::string_view title;
    std::span<const MenuOption> options;
    std::uint8_t innerWidth = 0;
    std::span<const std::string_view> hintLines;
    std::string_view prompt;
    std::uint8_t answerBits = 8;
};

struct YesNoData {
    std::string_view prompt;
    std::uint16_t pointsForYes = 0;
};

struct EntryData {
    std::span<const std::string_view> hintLines;
    std::string_view prompt;
    NumberKind numberKind = NumberKind::wholeNumber;
};

// ---- Questions 1 to 10 ----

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
constexpr MenuData cpuType{"TYP CPU - MOZNOSTI", cpuTypeOptions, 21, {}, "Zadej typ CPU: "};

constexpr std::array<std::string_view, 1> cpuClockHints = {
    "Pokud mate vice procesoru, sectete jejich frekvence.",
};
constexpr EntryData cpuClock{cpuClockHints, "Zadej frekvenci CPU v MHZ (u Cyrixu a AMD skutecnou): "};

constexpr std::array<MenuOption, 5> cacheOptions = {{
    {"0 KB", 0},
    {"128 KB", 20},
    {"256 KB", 40},
    {"512 KB", 80},
    {"1024 KB", 100},
}};
constexpr MenuData cache{"VELIKOST CACHE", cacheOptions, 16, {}, "Zadej velikost cache: "};

constexpr EntryData memorySize{{}, "Zadej velikost pameti RAM v MB: "};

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
// The only menu whose answer keeps 16 bits: 258 is not option 2 here.
constexpr MenuData cdDvd{"CD/DVD", cdDvdOptions, 29, {}, "Zadej typ mechaniky na CD/DVD: ", 16};

constexpr EntryData cdRomSpeed{{}, "Zadej kolika rychlostni CD-ROM mas: "};

constexpr std::array<MenuOption, 6> soundCardOptions = {{
    {"Zadna", 0},
    {"Horsi nez SB 16", 30},
    {"SB 16 nebo kompatibilni", 50},
    {"AWE 32", 75},
    {"AWE 64", 90},
    {"SB 128", 110},
}};
constexpr MenuData soundCard{"TYP ZVUKOVE KARTY", soundCardOptions, 29, {}, "Zadej typ zvukove karty: "};

constexpr YesNoData microphone{"Mas mikrofon (A/N): ", 20};

constexpr std::array<MenuOption, 3> computerKindOptions = {{
    {"Stolni pocitac", 0},
    {"Prenosny pocitac", 40},
    {"Server", 80},
}};
constexpr MenuData computerKind{"TYP (POZITI) POCITACE", computerKindOptions, 24, {}, "Zadej pouziti kompu: "};

constexpr EntryData graphicsMemory{
    {}, "Zadej velikost pameti graficke karty v MB (pro 512 KB - 0.5...): ", NumberKind::realNumber};

// ---- Questions 11 to 25 ----

constexpr std::array<MenuOption, 6> extraDriveOptions = {{
    {"Zadna", 0},
    {"Zip 100 MB", 50},
    {"Zip 120 MB", 55},
    {"Jazz 1 GB", 75},
    {"Jazz 2 GB", 90},
    {"SyQuest 270 MB", 55},
}};
constexpr MenuData extraDrive{
    "NESTANDARTNI MECHANIKY", extraDriveOptions, 25, {}, "Zadej typ nestandartni mechaniky: "};

constexpr std::array<MenuOption, 6> printerOptions = {{
    {"Zadna", 0},
    {"Jehlickova", 50},
    {"Inkoustova", 75},
    {"Bublinkova", 75},
    {"Laserova", 90},
    {"Barevna Laserova", 120},
}};
constexpr MenuData printer{"TYP TISKARNY", printerOptions, 23, {}, "Zadej typ tiskarny: "};

constexpr YesNoData scanner{"Mas scaner (A/N): ", 40};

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
constexpr MenuData monitorType{"TYP MONITORU", monitorTypeOptions, 20, {}, "Zadej typ monitoru: "};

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
constexpr MenuData monitorSize{
    "VELIKOST MONITORU", monitorSizeOptions, 19, {}, "Zadej kolik palcu ma tvuj monitor: "};

constexpr std::array<MenuOption, 3> joystickOptions = {{
    {"Zadny", 0},
    {"Obycejny", 20},
    {"Lepsi", 40},
}};
constexpr MenuData joystick{"JOYSTICK", joystickOptions, 14, {}, "Zadej typ joysticku: "};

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
constexpr MenuData soundOutput{"ZVUKOVY VYSTUP", soundOutputOptions, 22, {}, "Zadej typ repro: "};

constexpr std::array<MenuOption, 4> keyboardOptions = {{
    {"Zadna", 0},
    {"S okennima tlacitkama", 30},
    {"Bez okennich tlacitek", 40},
    {"Ergonomicka (zkroucena)", 50},
}};
constexpr MenuData keyboard{"KLAVESNICE", keyboardOptions, 29, {}, "Zadej typ klavesnice: "};

constexpr std::array<MenuOption, 6> mouseOptions = {{
    {"Zadna", 0},
    {"Standartni 2 tlacitka", 20},
    {"Standartni 3 tlacitka", 30},
    {"S posuvnym tlacitkem", 40},
    {"S posuvnym koleckem", 50},
    {"Se dvema posuvnyma koleckama", 60},
}};
constexpr MenuData mouse{"MOUSE", mouseOptions, 34, {}, "Zadej typ mysi: "};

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
constexpr MenuData internet{
    "TYP PRIPOJENI K INETU", internetOptions, 23, {}, "Zadej typ pripojeni k Internetu: "};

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
constexpr std::array<std::string_view, 1> networkHints = {
    "Pokud je vas pocitac pomalejsi, nez okolni zadejte rychlost sveho!",
};
constexpr MenuData network{
    "TYP PROPOJENI", networkOptions, 24, networkHints, "Zadej typ propojeni s okolnimi pocitaci: "};

constexpr std::array<MenuOption, 5> acceleratorOptions = {{
    {"Zadny", 0},
    {"Horsi nez Voodoo 1", 30},
    {"Srovnatelny s Voodoo 1", 70},
    {"Srovnatelny s Voodoo 2", 110},
    {"Lepsi nez Voodoo 2", 150},
}};
constexpr MenuData accelerator{
    "TYP 3D AKCELERATORU", acceleratorOptions, 28, {}, "Zadej typ 3d akceleratoru: "};

constexpr std::array<MenuOption, 3> televisionOptions = {{
    {"Zadne propojeni/prijmani", 0},
    {"Karta s TV-OUTem", 20},
    {"Karta s prijmacem TV", 50},
}};
constexpr MenuData television{
    "TV A GRAFICKA KARTA", televisionOptions, 32, {}, "Zadej vztah mezi TV a kompem: "};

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
constexpr std::array<std::string_view, 1> diskSizeHints = {
    "V pripade, ze mate vice disku, sectete jejich kapacity.",
};
constexpr MenuData diskSize{"VELIKOST DISKU", diskSizeOptions, 16, diskSizeHints, "Zadej velikost HDD: "};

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
constexpr MenuData operatingSystems{
    "OPERACNI SYSTEMY", operatingSystemOptions, 34, {}, "Zadej nejlepe vyhovujici kombinaci OS: "};

// ---- Building the questions ----

MenuQuestion menu(const MenuData& data, std::function<void(std::uint16_t)> accept) {
    return MenuQuestion{data.title,  data.options,    data.innerWidth, data.hintLines,
                        data.prompt, data.answerBits, std::move(accept)};
}

// The accepted answer is an option number, 1 to the number of options.
std::uint16_t pointsOf(std::span<const MenuOption> options, std::uint16_t answer) {
    return options[std::size_t{answer} - 1].points;
}

MenuQuestion pointsMenu(const MenuData& data, ScoreSheet& sheet) {
    return menu(data, [&sheet, options = data.options](std::uint16_t answer) {
        sheet.addPoints(pointsOf(options, answer));
    });
}

YesNoQuestion pointsYesNo(const YesNoData& data, ScoreSheet& sheet) {
    return YesNoQuestion{data.prompt, data.pointsForYes, [&sheet, points = data.pointsForYes](char letter) {
                             if (letter == 'A') {
                                 sheet.addPoints(points);
                             }
                         }};
}

EntryQuestion entry(const EntryData& data, std::function<bool(const EntryAnswer&)> accept) {
    return EntryQuestion{data.hintLines, data.prompt, data.numberKind, std::move(accept)};
}

}  // namespace

void addScoreModel(TestRun& run) {
    ScoreSheet& sheet = run.scoreSheet();
    run.setClosingStep(1, [&sheet] { sheet.addFormulaPart(); });
}

void addCatalogueOne(TestRun& run) {
    ScoreSheet& sheet = run.scoreSheet();
    run.addQuestion(menu(cpuType, [&sheet](std::uint16_t answer) { sheet.setCpuType(answer); }));
    run.addQuestion(entry(cpuClock, [&sheet](const EntryAnswer& answer) {
        sheet.setCpuMhz(answer.whole);
        return true;
    }));
    run.addQuestion(pointsMenu(cache, sheet));
    run.addQuestion(entry(memorySize, [&sheet](const EntryAnswer& answer) {
        sheet.setRamMb(answer.whole);
        return true;
    }));
    run.addQuestion(menu(cdDvd, [&sheet](std::uint16_t answer) {
        sheet.setCdDvdType(answer);
        sheet.addPoints(pointsOf(cdDvdOptions, answer));
    }));
    run.addQuestion(entry(cdRomSpeed,
                          [&sheet](const EntryAnswer& answer) {
                              sheet.setCdSpeed(answer.whole);
                              return true;
                          }),
                    [&sheet] { return sheet.asksCdSpeed(); });
    run.addQuestion(pointsMenu(soundCard, sheet));
    run.addQuestion(pointsYesNo(microphone, sheet));
    run.addQuestion(pointsMenu(computerKind, sheet));
    // An amount the score sheet cannot hold is refused and asked again.
    run.addQuestion(entry(graphicsMemory,
                          [&sheet](const EntryAnswer& answer) { return sheet.setGraphicsMb(answer.real); }));
}

void addCatalogueTwo(TestRun& run) {
    ScoreSheet& sheet = run.scoreSheet();
    run.addQuestion(pointsMenu(extraDrive, sheet));
    run.addQuestion(pointsMenu(printer, sheet));
    run.addQuestion(pointsYesNo(scanner, sheet));
    run.addQuestion(pointsMenu(monitorType, sheet));
    run.addQuestion(pointsMenu(monitorSize, sheet));
    run.addQuestion(pointsMenu(joystick, sheet));
    run.addQuestion(pointsMenu(soundOutput, sheet));
    run.addQuestion(pointsMenu(keyboard, sheet));
    run.addQuestion(pointsMenu(mouse, sheet));
    run.addQuestion(pointsMenu(internet, sheet));
    run.addQuestion(pointsMenu(network, sheet));
    run.addQuestion(pointsMenu(accelerator, sheet));
    run.addQuestion(pointsMenu(television, sheet));
    run.addQuestion(pointsMenu(diskSize, sheet));
    run.addQuestion(pointsMenu(operatingSystems, sheet));
}

}  // namespace kadlemor
