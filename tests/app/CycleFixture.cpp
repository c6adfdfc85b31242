#include "tests/app/CycleFixture.h"

#include <gtest/gtest.h>

#include "platform/Charset.h"
#include "platform/FileReading.h"

namespace quiravel::test {

CycleFixture::CycleFixture() : form(std::make_unique<TFrmQuiravel>(*dm, view)) {}

void CycleFixture::ConectarModulo() { ASSERT_TRUE(dm->ConectarBanco()); }

std::string CycleFixture::LogDoMes() {
    return zori::Windows1252ToUtf8(zori::ReadFileBytes(form->Log().FileFor(form->Agora())));
}

}  // namespace quiravel::test
