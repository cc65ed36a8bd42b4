// Why a value a user gave is refused, as data: the kind of fault, the value, the range or forms it
// may take. The engine decides once; each front end words the message in its own terms (an
// option on the command line, a parameter in Python, a field on the page) and none reads another's
// text.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "api.h"

namespace vexilant {

/// The kind of fault a reader found in a value.
enum class Fault : uint8_t {
    None = 0,    ///< no fault: the value was read
    Empty,       ///< nothing was given where a value is needed
    NotANumber,  ///< not a whole number written in decimal
    OutOfRange,  ///< a whole number outside low .. high (a negative one included)
    BadForm,     ///< none of the accepted forms, which `forms` lists
    Conflict,    ///< two settings ask for different things; `detail` says which
    Unusable,    ///< well formed, but nothing can be made of it; `detail` says why
};

/// "empty", "not a number", "out of range", "bad form", "conflict", "unusable" ("" for None): the
/// fault's name as the front ends hand it to their users' programs (Python's exception, the page's
/// error), the same words everywhere.
VEXILANT_API const char* fault_name(Fault fault);

/// The user's setting that would mend a refusal, for a front end to point at in its own words
/// ("give a larger -s", "size=").
enum class Remedy : uint8_t { None, LargerSize, GiveSize, GiveRule, Symmetrize };

/// A value refused, or (fault None) accepted.
struct Refusal {
    Fault fault = Fault::None;  ///< None when the value was read
    std::string value;          ///< the value as given, unquoted (a front end quotes it its way)
    ///@{
    /// OutOfRange: the allowed range, both ends included.
    uint64_t low = 0, high = 0;
    ///@}
    std::string forms;  ///< BadForm: the accepted forms, as a list in words
    /// Why, as a clause that names no option, parameter or field ("the grid is 1 to 32767 cells
    /// across"), so any front end can put it after its own name for the value.
    std::string detail;
    Remedy remedy = Remedy::None;  ///< the setting that would mend it, if any

    /// True when the value was refused.
    explicit operator bool() const { return fault != Fault::None; }
};

}  // namespace vexilant
