// Every document type: include this where any of them is needed.
#pragma once

#include "data/documenttype.h"
#include "data/ovendocument.h"
#include "data/ovensetupdocument.h"
#include "data/probedocument.h"
#include "data/productdocument.h"
#include "data/templatedocument.h"
#include "data/profiledocument.h"
#include "data/tolerancebanddocument.h"
#include "data/tarvelcurvedocument.h"
