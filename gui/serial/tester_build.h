// tester_build.h - the two builds of the serial tester.
//
// sertester2 is the current build; sertester1 the older one, which differs in its caption,
// window size and colours, its port (COM2 instead of COM1) and its procedure list rules
// (see zarvo/gui/procedure_list.h). Both come from the same sources; main.cpp picks the
// build with the ZARVO_SERTESTER1 switch, and the tests make windows of either build.
#pragma once

#include <QString>

namespace zarvo::sertester {

enum class TesterBuild { Current, Older };

inline QString ProgramName(TesterBuild build) {
    return build == TesterBuild::Older ? QStringLiteral("sertester1")
                                       : QStringLiteral("sertester2");
}

} // namespace zarvo::sertester
