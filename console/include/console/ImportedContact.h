// One contact as read from a contact manager, in the order the import takes
// its sixteen texts. Any text may be empty.
#pragma once

#include <array>
#include <string>

namespace kt::console {

enum ContactField : int {
  kContactName = 0,
  kContactCompany,
  kContactBusiness,
  kContactBusiness2,
  kContactMobile,
  kContactHome,
  kContactOther,
  kContactPrimary,
  kContactCompanyMain,
  kContactCar,
  kContactPager,
  kContactHome2,
  kContactEmail1,
  kContactEmail2,
  kContactEmail3,
  kContactDefaultEmail,
  kContactFieldCount
};

using ImportedContact = std::array<std::string, kContactFieldCount>;

}  // namespace kt::console
