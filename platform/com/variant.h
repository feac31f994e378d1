// Automation values: strings, dates, safe arrays and the Variant.
//
// Strings (BStr) are UTF-8 std::strings; they may hold zero characters, and a
// reader that wants the text "up to the first zero" uses bstrText. Dates are
// doubles counting days since 30 December 1899 (see date.h). A SafeArray has
// one or two dimensions, each with its own lower bound.
#pragma once

#include "platform/base/hresult.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qrv::com {

using BStr = std::string;
using DATE = double;
using VARIANT_BOOL = int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// The text of a string up to its first zero character.
inline std::string_view bstrText(std::string_view s)
{
    const auto nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

// Value types, numbered as automation numbers them.
enum VarType : uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UI1 = 17,
    VT_ARRAY = 0x2000,
};

struct ArrayBound {
    uint32_t count = 0;
    int32_t lowerBound = 0;
    friend bool operator==(const ArrayBound&, const ArrayBound&) = default;
};

// A one- or two-dimensional array with arbitrary lower bounds. Elements are
// stored with the first index running fastest. Construction throws
// std::length_error when the element count does not fit in 31 bits.
template <class T>
class SafeArray {
public:
    explicit SafeArray(ArrayBound dim1) : bounds_{dim1} { allocate(); }
    SafeArray(ArrayBound dim1, ArrayBound dim2) : bounds_{dim1, dim2} { allocate(); }

    int dimensions() const { return int(bounds_.size()); }
    // dim is 1-based, as automation counts dimensions; a wrong dim gives {0, 0}.
    ArrayBound bound(int dim) const
    {
        return dim >= 1 && dim <= dimensions() ? bounds_[size_t(dim - 1)] : ArrayBound{};
    }
    int32_t lowerBound(int dim) const { return bound(dim).lowerBound; }
    // The last valid index of the dimension (lowerBound - 1 when it is empty).
    int64_t upperBound(int dim) const { return int64_t(bound(dim).lowerBound) + bound(dim).count - 1; }
    size_t size() const { return data_.size(); }

    // The element at the given indexes, or null when an index lies outside
    // its dimension or the number of indexes does not match.
    T* at(int32_t i) { return dimensions() == 1 ? slot(offset(0, i)) : nullptr; }
    const T* at(int32_t i) const { return const_cast<SafeArray*>(this)->at(i); }
    T* at(int32_t i, int32_t j)
    {
        if (dimensions() != 2)
            return nullptr;
        const int64_t a = offset(0, i);
        const int64_t b = offset(1, j);
        if (a < 0 || b < 0)
            return nullptr;
        return slot(a + b * int64_t(bounds_[0].count));
    }
    const T* at(int32_t i, int32_t j) const { return const_cast<SafeArray*>(this)->at(i, j); }

    std::vector<T>& elements() { return data_; }
    const std::vector<T>& elements() const { return data_; }

    friend bool operator==(const SafeArray&, const SafeArray&) = default;

private:
    void allocate()
    {
        uint64_t n = 1;
        for (const auto& b : bounds_) {
            n *= b.count;
            if (n > 0x7FFFFFFFu)
                throw std::length_error("safe array too large");
        }
        data_.resize(size_t(n));
    }
    int64_t offset(size_t dim, int32_t index) const
    {
        const int64_t o = int64_t(index) - bounds_[dim].lowerBound;
        return o >= 0 && o < int64_t(bounds_[dim].count) ? o : -1;
    }
    T* slot(int64_t o) { return o >= 0 && o < int64_t(data_.size()) ? &data_[size_t(o)] : nullptr; }

    std::vector<ArrayBound> bounds_;
    std::vector<T> data_;
};

class Variant;
using VariantArray = SafeArray<Variant>;
using DoubleArray = SafeArray<double>;

// A tagged automation value. Copies are deep (an array is copied with its
// elements). The default value is VT_EMPTY.
class Variant {
public:
    Variant() = default;
    Variant(const Variant& o);
    Variant(Variant&& o) noexcept = default;
    Variant& operator=(const Variant& o);
    Variant& operator=(Variant&& o) noexcept = default;
    ~Variant();

    static Variant i2(int16_t v) { return Variant(VT_I2, v); }
    static Variant i4(int32_t v) { return Variant(VT_I4, v); }
    static Variant r4(float v) { return Variant(VT_R4, v); }
    static Variant r8(double v) { return Variant(VT_R8, v); }
    static Variant date(DATE v) { return Variant(VT_DATE, v); }
    static Variant bstr(BStr v) { return Variant(VT_BSTR, std::move(v)); }
    static Variant boolean(bool v) { return Variant(VT_BOOL, int16_t(v ? VARIANT_TRUE : VARIANT_FALSE)); }
    static Variant ui1(uint8_t v) { return Variant(VT_UI1, v); }
    static Variant error(HRESULT v) { return Variant(VT_ERROR, int32_t(v)); }
    static Variant null() { return Variant(VT_NULL, std::monostate{}); }
    // VT_ARRAY | VT_VARIANT
    static Variant array(VariantArray a);
    // VT_ARRAY | VT_R8
    static Variant arrayR8(DoubleArray a);

    VarType type() const { return vt_; }
    bool isEmpty() const { return vt_ == VT_EMPTY; }
    // Back to VT_EMPTY, freeing what was held.
    void clear();

    // The stored value for exactly the type named; null for any other type.
    const int16_t* asI2() const { return vt_ == VT_I2 ? std::get_if<int16_t>(&v_) : nullptr; }
    const int32_t* asI4() const { return vt_ == VT_I4 ? std::get_if<int32_t>(&v_) : nullptr; }
    const float* asR4() const { return vt_ == VT_R4 ? std::get_if<float>(&v_) : nullptr; }
    const double* asR8() const { return vt_ == VT_R8 ? std::get_if<double>(&v_) : nullptr; }
    const DATE* asDate() const { return vt_ == VT_DATE ? std::get_if<double>(&v_) : nullptr; }
    const BStr* asBstr() const { return vt_ == VT_BSTR ? std::get_if<BStr>(&v_) : nullptr; }
    const VARIANT_BOOL* asBool() const { return vt_ == VT_BOOL ? std::get_if<int16_t>(&v_) : nullptr; }
    const uint8_t* asUi1() const { return vt_ == VT_UI1 ? std::get_if<uint8_t>(&v_) : nullptr; }
    const VariantArray* asArray() const;
    VariantArray* asArray();
    const DoubleArray* asArrayR8() const;

    // Numeric value of VT_I2, VT_I4, VT_UI1, VT_BOOL, VT_ERROR (as integer),
    // VT_R8 and VT_DATE; false for every other type (out unchanged).
    bool toInt32(int32_t& out) const;  // doubles are truncated toward zero
    bool toDouble(double& out) const;

    friend bool operator==(const Variant& a, const Variant& b);

private:
    using Storage = std::variant<std::monostate, int16_t, int32_t, double, BStr, uint8_t,
                                 std::unique_ptr<VariantArray>, float, std::unique_ptr<DoubleArray>>;
    template <class V>
    Variant(VarType t, V v) : vt_(t), v_(std::move(v))
    {
    }

    VarType vt_ = VT_EMPTY;
    Storage v_;
};

}  // namespace qrv::com
