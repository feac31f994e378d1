#include "platform/com/variant.h"

#include <cmath>
#include <utility>

namespace qrv::com {

Variant::Variant(const Variant& o) : vt_(o.vt_)
{
    if (const auto* a = std::get_if<std::unique_ptr<VariantArray>>(&o.v_))
        v_ = *a ? std::make_unique<VariantArray>(**a) : nullptr;
    else if (std::holds_alternative<int16_t>(o.v_))
        v_ = std::get<int16_t>(o.v_);
    else if (std::holds_alternative<int32_t>(o.v_))
        v_ = std::get<int32_t>(o.v_);
    else if (std::holds_alternative<double>(o.v_))
        v_ = std::get<double>(o.v_);
    else if (std::holds_alternative<BStr>(o.v_))
        v_ = std::get<BStr>(o.v_);
    else if (std::holds_alternative<uint8_t>(o.v_))
        v_ = std::get<uint8_t>(o.v_);
    else if (std::holds_alternative<float>(o.v_))
        v_ = std::get<float>(o.v_);
    else if (const auto* d = std::get_if<std::unique_ptr<DoubleArray>>(&o.v_))
        v_ = *d ? std::make_unique<DoubleArray>(**d) : nullptr;
}

Variant& Variant::operator=(const Variant& o)
{
    if (this != &o) {
        Variant copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Variant::~Variant() = default;

Variant Variant::array(VariantArray a)
{
    return Variant(VarType(VT_ARRAY | VT_VARIANT), std::make_unique<VariantArray>(std::move(a)));
}

Variant Variant::arrayR8(DoubleArray a)
{
    return Variant(VarType(VT_ARRAY | VT_R8), std::make_unique<DoubleArray>(std::move(a)));
}

const DoubleArray* Variant::asArrayR8() const
{
    if (vt_ != (VT_ARRAY | VT_R8))
        return nullptr;
    const auto* p = std::get_if<std::unique_ptr<DoubleArray>>(&v_);
    return p ? p->get() : nullptr;
}

void Variant::clear()
{
    vt_ = VT_EMPTY;
    v_ = std::monostate{};
}

const VariantArray* Variant::asArray() const
{
    if (vt_ != (VT_ARRAY | VT_VARIANT))
        return nullptr;
    const auto* p = std::get_if<std::unique_ptr<VariantArray>>(&v_);
    return p ? p->get() : nullptr;
}

VariantArray* Variant::asArray()
{
    return const_cast<VariantArray*>(std::as_const(*this).asArray());
}

bool Variant::toInt32(int32_t& out) const
{
    switch (vt_) {
    case VT_I2:
    case VT_BOOL:
        out = std::get<int16_t>(v_);
        return true;
    case VT_I4:
    case VT_ERROR:
        out = std::get<int32_t>(v_);
        return true;
    case VT_UI1:
        out = std::get<uint8_t>(v_);
        return true;
    case VT_R8:
    case VT_DATE: {
        const double d = std::trunc(std::get<double>(v_));
        if (!(d >= -2147483648.0 && d <= 2147483647.0))
            return false;
        out = int32_t(d);
        return true;
    }
    default:
        return false;
    }
}

bool Variant::toDouble(double& out) const
{
    switch (vt_) {
    case VT_R8:
    case VT_DATE:
        out = std::get<double>(v_);
        return true;
    case VT_R4:
        out = std::get<float>(v_);
        return true;
    default: {
        int32_t i = 0;
        if (!toInt32(i))
            return false;
        out = i;
        return true;
    }
    }
}

bool operator==(const Variant& a, const Variant& b)
{
    if (a.vt_ != b.vt_)
        return false;
    const VariantArray* x = a.asArray();
    const VariantArray* y = b.asArray();
    if (x || y)
        return x && y && *x == *y;
    const DoubleArray* dx = a.asArrayR8();
    const DoubleArray* dy = b.asArrayR8();
    if (dx || dy)
        return dx && dy && *dx == *dy;
    return a.v_ == b.v_;
}

}  // namespace qrv::com
