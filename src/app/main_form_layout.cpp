// SPDX-License-Identifier: MIT
// The window's controls as designed: places, sizes, captions, fonts and events.

#include "app/main_form.h"

namespace yfs {

namespace {

// Builds the main window in code: the constructor creates the controls under their parents, sets
// geometry and fonts, ties events to the form's handler methods and ends by sizing the client
// area. Positions are relative to the parent, and the top-level bands are stacked by fixed
// offsets, so changing one height means moving the bands below it. BoldFont leaves the font fields
// it does not set at their defaults. Some controls start disabled or hidden until start-up or
// loading has something to show in them.
ui::SFont BoldFont(int height)
{
    ui::SFont font;
    font.Height = height;
    font.Bold = true;
    return font;
}

}  // namespace

// The class's declaration order, not this list, decides when members are built, so a parent has to
// be declared before the controls that receive its address. An empty payload function is replaced
// by one returning an empty span, because StartupFromPayload calls payload_ without testing it,
// and calling an empty std::function throws.
TMainForm::TMainForm(ui::IApplication& application, std::function<SParameter()> loadParameters,
                     TPayloadSource payload)
    : ui::TForm("MainForm"),
      Application(application),
      GroupBox1("GroupBox1", this),
      SelDevice("SelDevice", &GroupBox1),
      Panel2("Panel2", this),
      GroupBox2("GroupBox2", &Panel2),
      Edit1("Edit1", &GroupBox2),
      BitBtn1("BitBtn1", &GroupBox2),
      check_verify("check_verify", &GroupBox2),
      Label1("Label1", &GroupBox2),
      Edit2("Edit2", &GroupBox2),
      Panel1("Panel1", this),
      BitBtn2("BitBtn2", &Panel1),
      BitBtn4("BitBtn4", &Panel1),
      ListBox1("ListBox1", this),
      StatusBar1("StatusBar1", this),
      ProgressBar1("ProgressBar1", &StatusBar1),
      Silent1(Menu.Add("Silent1", "Silent")),
      CheckYFSFile1(Menu.Add("CheckYFSFile1", "Check YFS File")),
      CheckYFSBuffer1(Menu.Add("CheckYFSBuffer1", "Check YFS Buffer")),
      Help1(Menu.Add("Help1", "Help")),
      VersionInformation1(Menu.Add("VersionInformation1", "Version Information")),
      EraseFlashROM1(Menu.Add("EraseFlashROM1", "Erase Flash ROM")),
      IDEFlash1(Menu.Add("IDEFlash1", "IDE Flash")),
      Drive1(Menu.Add("Drive1", "Drive")),
      OverwriteReservedBlocks1(Menu.Add("OverwriteReservedBlocks1", "Overwrite Reserved Blocks")),
      KeepUnusedBlocks1(Menu.Add("KeepUnusedBlocks1", "Keep Unused Blocks")),
      RepeatIDEFlashTimes1(Menu.Add("RepeatIDEFlashTimes1", "Repeat IDE Flash Times")),
      OutputDefaultParameterFile1(Menu.Add("OutputDefaultParameterFile1", "Output Default Parameter File")),
      OutputParameterBuffer1(Menu.Add("OutputParameterBuffer1", "Output Parameter Buffer")),
      OutputYFSBuffer1(Menu.Add("OutputYFSBuffer1", "Output YFS Buffer")),
      GetFixDataCheckSum1(Menu.Add("GetFixDataCheckSum1", "Get Fix Data Check Sum")),
      GetTestParameterFile1(Menu.Add("GetTestParameterFile1", "Get Test Parameter File")),
      IgnoreAskingQuestions1(Menu.Add("IgnoreAskingQuestions1", "Ignore Asking Questions")),
      Disable98MEAutoDetectDrive1(Menu.Add("Disable98MEAutoDetectDrive1", "Disable 98 ME Auto Detect Drive")),
      loadParameters_(std::move(loadParameters)),
      payload_(payload ? std::move(payload) : [](EPayloadBuffer) { return std::span<const std::uint8_t>(); })
{
    // A filter alternates captions and patterns, split by bars; a semicolon joins the patterns of
    // one entry, so the first entry lists YFS and CVT files together.
    OpenDialog1 = {ui::TFileDialog::EKind::Open, "OpenDialog1",
                   "YFS/CVT file(*.yfs;*.cvt)|*.yfs;*.cvt|All File (*.*)|*.*", {}};
    SaveDialog1 = {ui::TFileDialog::EKind::Save, "SaveDialog1", "INI file(*.ini)|*.ini|All File (*.*)|*.*", {}};

    GroupBox1.Align = ui::EAlign::Top;
    GroupBox1.SetBounds(0, 0, FormClientWidth, 80);
    GroupBox1.SetCaption("Selected Source : ");
    GroupBox1.Font = BoldFont(13);
    SelDevice.SetBounds(16, 31, 353, 24);
    // In file mode StartupFirmwareAndDrives enables the selector once it has added the drives
    // found.
    SelDevice.SetEnabled(false);

    Panel2.Align = ui::EAlign::Top;
    Panel2.SetBounds(0, 80, FormClientWidth, FilePanelHeight);
    GroupBox2.SetBounds(0, 0, FormClientWidth, FilePanelHeight);
    GroupBox2.SetCaption("Selected File : ");
    GroupBox2.Font = BoldFont(13);
    Edit1.SetBounds(16, 20, 350, 24);
    Edit1.ReadOnly = true;
    Edit1.TabStop = false;
    Edit1.SetVisible(false);  // shown once a firmware is loaded
    BitBtn1.SetBounds(18, 59, 135, 38);
    BitBtn1.SetCaption("&Load YFS/CVT");
    BitBtn1.Font = BoldFont(13);
    check_verify.SetBounds(184, 72, 65, 17);
    check_verify.SetCaption("Verify");
    check_verify.Font = BoldFont(13);
    Label1.SetBounds(280, 56, 74, 16);
    Label1.SetCaption("CheckSum");
    Label1.Font = BoldFont(13);
    Label1.SetVisible(false);  // shown with the notice
    Edit2.SetBounds(288, 72, 57, 28);
    Edit2.Font = BoldFont(17);
    // Set after the font, since assigning BoldFont's result replaces the whole font, colour
    // included.
    Edit2.Font.Color = ui::clNavy;
    Edit2.SetVisible(false);  // shown with the notice

    // Panel2 starts at 80, so this band meets it only while FilePanelHeight is 113; 193 + 64 gives
    // the list's top, 257.
    Panel1.Align = ui::EAlign::Top;
    Panel1.SetBounds(0, 193, FormClientWidth, 64);
    BitBtn2.SetBounds(57, 18, 92, 31);
    BitBtn2.SetCaption("&Start");
    BitBtn2.Font = BoldFont(13);
    BitBtn4.SetBounds(226, 18, 93, 31);
    BitBtn4.SetCaption("&Exit");
    BitBtn4.Font = BoldFont(13);
    // The handlers capture this, so the form must stay at its address for as long as a control can
    // fire an event.
    BitBtn4.OnClick = [this] { BitBtn4Click(); };
    BitBtn1.OnClick = [this] { BitBtn1Click(); };
    BitBtn2.OnClick = [this] { BitBtn2Click(); };
    SelDevice.OnChange = [this] { SelDeviceChange(); };
    check_verify.OnClick = [this] { check_verifyClick(); };
    Silent1.OnClick = [this] { Silent1Click(); };
    EraseFlashROM1.OnClick = [this] { EraseFlashROM1Click(); };
    IDEFlash1.OnClick = [this] { IDEFlash1Click(); };
    Drive1.OnClick = [this] { Drive1Click(); };
    OverwriteReservedBlocks1.OnClick = [this] { OverwriteReservedBlocks1Click(); };
    KeepUnusedBlocks1.OnClick = [this] { KeepUnusedBlocks1Click(); };
    RepeatIDEFlashTimes1.OnClick = [this] { RepeatIDEFlashTimes1Click(); };
    OutputDefaultParameterFile1.OnClick = [this] { OutputDefaultParameterFile1Click(); };

    ListBox1.Align = ui::EAlign::Top;
    ListBox1.SetBounds(0, 257, FormClientWidth, 276);
    ListBox1.Font.Height = 17;
    // Rows of 20 in a height of 276 leave room for 13 whole lines.
    ListBox1.ItemHeight = 20;

    StatusBar1.Align = ui::EAlign::Top;
    StatusBar1.SetBounds(0, 533, FormClientWidth, 20);
    StatusBar1.AddPanel(50);
    // Placed inside the status bar: 2 above and 16 of height leave 2 below in its 20.
    ProgressBar1.SetBounds(256, 2, 129, 16);
    ProgressBar1.Min = 0;
    ProgressBar1.Max = 65536;
    ProgressBar1.Smooth = true;

    // The bands end at 533 + 20 = 553, which FormClientHeight has to cover.
    SetClientSize(FormClientWidth, FormClientHeight);
}

}  // namespace yfs
