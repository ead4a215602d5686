// SPDX-License-Identifier: MIT
#pragma once
// Every scalar member of the settings record in record order, with the INI section and key it is
// read from and its code default. Loading and the support view both walk this one list.

#include <string_view>

#include "config/parameters.h"

namespace yfs {

// Ties each scalar member of the record to the group, section and key texts that identify it, and
// hands both to a visitor supplied by the caller. One function walks the scalars and the other the
// line lists, so code that fills the record and code that shows it can share one table and one
// order. The record's constness decides whether the visitor gets writable or read-only members.
// Nothing is kept between calls, and the name views point at string literals, so they outlive the
// visit.
struct SParameterFieldName {
    std::string_view Group;    // the record group, as the support view names it
    std::string_view Section;  // the INI section header text
    std::string_view Key;
};

// Calls visit(name, member, codeDefault) for every scalar member; P is SParameter or const
// SParameter. Members are bool, std::int32_t, std::uint8_t or std::string.
template <class P, class Visitor>
void VisitParameterFields(P& p, Visitor&& visit)
{
    // Group and section texts are the same only for Main. A lookup in the parameter text has to
    // use the section, such as "Argument default value", and not the group "ArgumentDefault".
    constexpr std::string_view mainG = "Main", mainS = "Main";
    constexpr std::string_view defG = "ArgumentDefault", defS = "Argument default value";
    constexpr std::string_view enG = "ArgumentEnabled", enS = "Argument enabled";
    constexpr std::string_view othG = "OtherSettings", othS = "Other settings";
    // A default-constructed record supplies the code defaults, so they are stated once, in the
    // member initialisers of SParameter. It lives only for this call: a visitor must copy a
    // default it wants to keep, not hold a reference to it.
    const SParameter defaults{};

    // The reference becomes const when P is const SParameter, which lets one body serve both kinds
    // of walk.
    auto& m = p.Main;
    visit(SParameterFieldName{mainG, mainS, "Updater"}, m.Updater, defaults.Main.Updater);
    visit(SParameterFieldName{mainG, mainS, "ShowCaption"}, m.ShowCaption, defaults.Main.ShowCaption);
    visit(SParameterFieldName{mainG, mainS, "ProgramName"}, m.ProgramName, defaults.Main.ProgramName);
    visit(SParameterFieldName{mainG, mainS, "ShowVersion"}, m.ShowVersion, defaults.Main.ShowVersion);
    visit(SParameterFieldName{mainG, mainS, "ShowDate"}, m.ShowDate, defaults.Main.ShowDate);

    auto& d = p.ArgumentDefault;
    const auto& dd = defaults.ArgumentDefault;
    // Keys repeat between sections: "s" stands here and again under "Argument enabled", so a key
    // identifies a field only together with its section.
    visit(SParameterFieldName{defG, defS, "s"}, d.s, dd.s);
    visit(SParameterFieldName{defG, defS, "k"}, d.k, dd.k);
    visit(SParameterFieldName{defG, defS, "u"}, d.u, dd.u);
    visit(SParameterFieldName{defG, defS, "i"}, d.i, dd.i);
    // n and a are the std::int32_t members, defaulting to -1 and 1. The visitor is instantiated
    // for each member type, so it must compile for numbers and strings as well as for flags.
    visit(SParameterFieldName{defG, defS, "n"}, d.n, dd.n);
    visit(SParameterFieldName{defG, defS, "a"}, d.a, dd.a);
    visit(SParameterFieldName{defG, defS, "y"}, d.y, dd.y);
    visit(SParameterFieldName{defG, defS, "Disable98AutoInsertNotification"}, d.Disable98AutoInsertNotification,
          dd.Disable98AutoInsertNotification);
    visit(SParameterFieldName{defG, defS, "d"}, d.d, dd.d);
    visit(SParameterFieldName{defG, defS, "g"}, d.g, dd.g);
    visit(SParameterFieldName{defG, defS, "r"}, d.r, dd.r);

    auto& e = p.ArgumentEnabled;
    const auto& ed = defaults.ArgumentEnabled;
    // This group has keys with no counterpart among the argument defaults: c, b, h, v, e, p, m, o,
    // f and t.
    visit(SParameterFieldName{enG, enS, "s"}, e.s, ed.s);
    visit(SParameterFieldName{enG, enS, "c"}, e.c, ed.c);
    visit(SParameterFieldName{enG, enS, "b"}, e.b, ed.b);
    visit(SParameterFieldName{enG, enS, "h"}, e.h, ed.h);
    visit(SParameterFieldName{enG, enS, "v"}, e.v, ed.v);
    visit(SParameterFieldName{enG, enS, "e"}, e.e, ed.e);
    visit(SParameterFieldName{enG, enS, "k"}, e.k, ed.k);
    visit(SParameterFieldName{enG, enS, "u"}, e.u, ed.u);
    visit(SParameterFieldName{enG, enS, "i"}, e.i, ed.i);
    visit(SParameterFieldName{enG, enS, "n"}, e.n, ed.n);
    visit(SParameterFieldName{enG, enS, "a"}, e.a, ed.a);
    visit(SParameterFieldName{enG, enS, "p"}, e.p, ed.p);
    visit(SParameterFieldName{enG, enS, "m"}, e.m, ed.m);
    visit(SParameterFieldName{enG, enS, "o"}, e.o, ed.o);
    visit(SParameterFieldName{enG, enS, "f"}, e.f, ed.f);
    visit(SParameterFieldName{enG, enS, "t"}, e.t, ed.t);
    visit(SParameterFieldName{enG, enS, "y"}, e.y, ed.y);
    visit(SParameterFieldName{enG, enS, "Disable98AutoInsertNotification"}, e.Disable98AutoInsertNotification,
          ed.Disable98AutoInsertNotification);
    visit(SParameterFieldName{enG, enS, "d"}, e.d, ed.d);
    // The one flag of this group whose code default is false.
    visit(SParameterFieldName{enG, enS, "g"}, e.g, ed.g);
    visit(SParameterFieldName{enG, enS, "r"}, e.r, ed.r);

    auto& o = p.OtherSettings;
    const auto& od = defaults.OtherSettings;
    visit(SParameterFieldName{othG, othS, "CheckSum"}, o.CheckSum, od.CheckSum);
    visit(SParameterFieldName{othG, othS, "HardwareID"}, o.HardwareID, od.HardwareID);
    visit(SParameterFieldName{othG, othS, "ModelName"}, o.ModelName, od.ModelName);
    visit(SParameterFieldName{othG, othS, "Version"}, o.Version, od.Version);
    visit(SParameterFieldName{othG, othS, "AvailableModel"}, o.AvailableModel, od.AvailableModel);
    visit(SParameterFieldName{othG, othS, "FlashProcess"}, o.FlashProcess, od.FlashProcess);
    visit(SParameterFieldName{othG, othS, "Verify"}, o.Verify, od.Verify);
    visit(SParameterFieldName{othG, othS, "ImmediateAtapi"}, o.ImmediateAtapi, od.ImmediateAtapi);
    visit(SParameterFieldName{othG, othS, "WriteNewCode"}, o.WriteNewCode, od.WriteNewCode);
    visit(SParameterFieldName{othG, othS, "ErasePadRandom"}, o.ErasePadRandom, od.ErasePadRandom);
    // The only std::uint8_t member of the record, so a visitor that branches on type needs its
    // byte case for this field alone.
    visit(SParameterFieldName{othG, othS, "ErasePadChar"}, o.ErasePadChar, od.ErasePadChar);
    visit(SParameterFieldName{othG, othS, "Timer"}, o.Timer, od.Timer);
}

// Calls visit(groupName, sectionName, list) for the four list sections in record order.
template <class P, class Visitor>
void VisitParameterLists(P& p, Visitor&& visit)
{
    // A list comes without key or code default: the visitor gets the TLines member that stands for
    // the whole section. The names can differ here too, as "FlashHelp" and "Flash Help" do.
    visit(std::string_view("AvailableModelNames"), std::string_view("AvailableModelNames"), p.AvailableModelNames);
    visit(std::string_view("Title"), std::string_view("Title"), p.Title);
    visit(std::string_view("FlashHelp"), std::string_view("Flash Help"), p.FlashHelp);
    visit(std::string_view("UpdaterHelp"), std::string_view("Updater Help"), p.UpdaterHelp);
}

}  // namespace yfs
