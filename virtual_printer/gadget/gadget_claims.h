// gadget_claims.h - which face a gadget in configfs belongs to, and the gadgets that a face
// killed before its end (SIGKILL, a crash) left there.
//
// While a face has a gadget it keeps a claim on it: /run/zarvo-virtual-printer/gadgets/NAME,
// holding the face's process id and start time. A face that starts removes every gadget
// whose claim names a process that is gone, and says so; a gadget nobody claims (another
// program's, or one made by hand) is never removed, only named with the commands that
// remove it where it stands in the face's way.
//
//   GadgetClaim           the claim on one gadget, kept while the object lives
//     Take(name)          writes it, before the gadget is made; returns why not when
//                         another live face claims NAME or a gadget NAME is there already
//   RemoveLeftoverGadgets()
//                         removes the gadgets of faces that are gone, with their claims; one
//                         line on standard error for each
//   ClaimantOf(name)      the process of a live face that claims gadget NAME, or 0
//   RemovalCommands(name) the shell commands that remove gadget NAME as it stands now
//                         (unbind, links, mounted FunctionFS, folders), "; "-separated
//   GadgetsInTheWay()     a sentence for each gadget with a function Debian's libusbgx does
//                         not know (a printer function), which keeps libusbgx from reading
//                         configfs: whose it is, or how to remove it
#pragma once

#include <string>
#include <sys/types.h>

namespace zarvo::vp {

class GadgetClaim {
public:
    GadgetClaim() = default;
    ~GadgetClaim();
    GadgetClaim(const GadgetClaim&) = delete;
    GadgetClaim& operator=(const GadgetClaim&) = delete;

    [[nodiscard]] std::string Take(const std::string& name);

private:
    std::string path_;
};

void RemoveLeftoverGadgets();
pid_t ClaimantOf(const std::string& name);
std::string RemovalCommands(const std::string& name);
std::string GadgetsInTheWay();

} // namespace zarvo::vp
