// The cars overview under Wine on the real main window: the list of the loaded profile's cars,
// saving and deleting through the dialog's edits and buttons, the limits of angle and threshold,
// the last car kept, sorting by a column's header, and closing.
#include <gtest/gtest.h>

#include "app/cars_overview.h"
#include "app/cars_overview_win.h"
#include "settings/car_profiles.h"
#include "settings/profile.h"
#include "tests/app/dialog_window_fixture.h"

namespace {

int carListRefills = 0;

struct CarsOverviewDialog : DialogWindowTest {
    HWND dialog = nullptr;
    HWND list = nullptr;

    void SetUp() override {
        DialogWindowTest::SetUp();
        carListRefills = 0;
        std::memset(CarSortDescending, 0, sizeof CarSortDescending);
        CurrentCarProfile = nullptr;
    }
    void TearDown() override {
        std::memset(CarSortDescending, 0, sizeof CarSortDescending);
        CurrentCarProfile = nullptr;
        DialogWindowTest::TearDown();
    }
    void Open() {
        OpenCarsOverviewDialog([] { ++carListRefills; });
        dialog = FindWindowA("#32770", "Cars overview");
        ASSERT_NE(dialog, nullptr);
        list = Item(dialog, IdcCarRows);
        PumpMessages(50);
    }
    void Type(std::initializer_list<std::pair<uint32_t, const char*>> texts) {
        for (const auto& [id, text] : texts) SetDlgItemTextA(dialog, static_cast<int>(id), text);
    }
    void Fill(const char* name, const char* threshold, const char* angle) {
        Type({{IdcCarName, name},
              {IdcCarFirst, "1000"},
              {IdcCarSecond, "2000"},
              {IdcCarThird, "3000"},
              {IdcCarLast, "7000"},
              {IdcCarShift, "7100"},
              {IdcCarFinal, "6"},
              {IdcCarThreshold, threshold},
              {IdcCarAngle, angle}});
    }
    int Rows() const { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int row = 0; row < Rows(); ++row) names.push_back(ListViewRow(list, row, 1)[0]);
        return names;
    }
    // The list's notice of a click on a column's header or on a row.
    void NotifyFromRows(UINT code, int row, int column) {
        NMLISTVIEW notice{};
        notice.hdr.hwndFrom = list;
        notice.hdr.idFrom = IdcCarRows;
        notice.hdr.code = code;
        notice.iItem = row;
        notice.iSubItem = column;
        SendMessageA(dialog, WM_NOTIFY, IdcCarRows, reinterpret_cast<LPARAM>(&notice));
    }
    void ClickColumn(int column) { NotifyFromRows(LVN_COLUMNCLICK, -1, column); }
    void ClickRow(int row) {
        SelectListViewRow(list, row);
        NotifyFromRows(NM_CLICK, row, 0);
    }
};

TEST_F(CarsOverviewDialog, SaveAddsAndOverwritesCarsWithinTheLimits) {
    StartWith({});
    Open();
    EXPECT_FALSE(IsWindowEnabled(MainWindow));
    EXPECT_EQ(WindowText(dialog), "Cars overview");
    ASSERT_EQ(Rows(), 1) << "the factory profile's car";
    EXPECT_EQ(ListViewRow(list, 0, 9), (std::vector<std::string>{"default", "0", "0", "0", "0", "0", "0", "0", "0"}));

    Fill("Formula Renault", "150", "455");
    Click(dialog, IdcCarSave);
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Formula Renault", "default"})) << "sorted by name";
    EXPECT_EQ(ListViewRow(list, 0, 9),
              (std::vector<std::string>{"Formula Renault", "1000", "2000", "3000", "7000", "7100", "6", "100", "450"}));
    EXPECT_STREQ(XmlAttributeText(FindCarProfile("Formula____Renault"), "type"), "Formula____Renault");

    struct Case {
        const char* angle;
        const char* stored;
    } angles[] = {{"45", "90"}, {"0", "0"}, {"2000", "1080"}};
    for (const Case& c : angles) {
        Fill("formula renault", "20", c.angle);
        Click(dialog, IdcCarSave);
        EXPECT_EQ(Rows(), 2) << "the same car in other letter case";
        EXPECT_EQ(ListViewRow(list, 0, 9)[8], c.stored) << c.angle;
        EXPECT_EQ(ListViewRow(list, 0, 9)[7], "20");
    }
    EXPECT_FALSE(SaveWindowScreenshot(dialog, "cars_overview").empty());
}

TEST_F(CarsOverviewDialog, ARowClickedFillsTheEditsAndDeleteKeepsTheLastCar) {
    StartWith({});
    Open();
    Fill("GT3 Cup", "50", "540");
    Click(dialog, IdcCarSave);
    CurrentCarProfile = FindCarProfile("GT3____Cup");
    ClickRow(0);
    EXPECT_EQ(ControlText(dialog, IdcCarName), "GT3 Cup");
    EXPECT_EQ(ControlText(dialog, IdcCarAngle), "540");
    EXPECT_EQ(ControlText(dialog, IdcCarThreshold), "50");

    Click(dialog, IdcCarDelete);
    EXPECT_EQ(Names(), (std::vector<std::string>{"default"}));
    EXPECT_EQ(CurrentCarProfile, nullptr) << "the engine's car went with it";
    EXPECT_EQ(ControlText(dialog, IdcCarName), "");
    EXPECT_TRUE(askedBoxes.empty());

    Type({{IdcCarName, "default"}});
    Click(dialog, IdcCarDelete);
    ASSERT_EQ(askedBoxes.size(), 1u);
    EXPECT_EQ(askedBoxes[0].text, "Can't remove last car profile. At least one config is needed.");
    EXPECT_EQ(askedBoxes[0].caption, "Failed deleting.");
    EXPECT_EQ(askedBoxes[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(ControlText(dialog, IdcCarName), "default") << "nothing changed";
    EXPECT_TRUE(askedBoxes[0].settingsLockFree) << "the message waits with the settings free for the engine";
}

TEST_F(CarsOverviewDialog, ColumnHeadersSortTheRows) {
    StartWith({});
    Open();
    for (const auto& [name, first] : {std::pair{"Bravo", "900"}, {"alpha", "30"}, {"Charlie", "4000"}}) {
        Type({{IdcCarName, name}, {IdcCarFirst, first}});
        Click(dialog, IdcCarSave);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bravo", "Charlie", "alpha", "default"})) << "byte order";
    ClickColumn(0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"default", "alpha", "Charlie", "Bravo"})) << "first click: Z to A";
    ClickColumn(1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"default", "alpha", "Bravo", "Charlie"})) << "smallest first";
    ClickColumn(1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Charlie", "Bravo", "alpha", "default"}));
    ClickColumn(0);
    Type({{IdcCarName, "Delta"}});
    Click(dialog, IdcCarSave);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bravo", "Charlie", "Delta", "alpha", "default"}))
        << "a refill sorts by name again";
}

TEST_F(CarsOverviewDialog, CloseRefillsTheMainWindowsCarListAndEnablesIt) {
    StartWith({});
    Open();
    {
        DestroyWatch watch(dialog);
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_EQ(mainEnabledAtDestroy, 1) << "the dialog's end activates the main window, no other program's";
    }
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(carListRefills, 1);
    EXPECT_TRUE(IsWindowEnabled(MainWindow));
    EXPECT_EQ(GetActiveWindow(), MainWindow);
}

// A profile without cars: the columns are added once, however often the empty list is filled,
// and the dialog sorts its own rows whichever window is active.
TEST_F(CarsOverviewDialog, AnEmptyListGetsItsColumnsOnceAndTheDialogSortsItsOwnRows) {
    StartWith({});
    WriteFileText("nocars.xml", R"(<config><settings mode="default"/></config>)");
    ASSERT_TRUE(LoadProfileSettings("nocars.xml"));
    Open();
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    EXPECT_EQ(Rows(), 0);
    FillCarList(list);
    EXPECT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 9);
    ActiveDialog = MainWindow;
    for (const char* name : {"alpha", "Bravo"}) {
        Type({{IdcCarName, name}});
        Click(dialog, IdcCarSave);
    }
    EXPECT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 9);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bravo", "alpha"})) << "sorted, not in document order";
}

}  // namespace
