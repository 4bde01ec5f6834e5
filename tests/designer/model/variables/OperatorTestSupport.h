// Shared helpers of the function tests: a fixture with a label whose
// variables and functions the tests build, and the three record forms.
#pragma once

#include "components/lgood/TProfileIO.h"
#include "components/lgood/TXmlIO.h"
#include "tests/designer/VarTestSupport.h"
#include "tests/support/TestHome.h"

#include <functional>
#include <string>

namespace optest {

class OperatorFixture : public vartest::VarFixture {
protected:
    // A plain variable of the label with a value.
    TVar* Value(int32_t id, const char* value, int32_t length = 10)
    {
        TVar* v = Add(id);
        v->Value = TLumoContents(value);
        v->Length = length;
        v->LongName = std::to_string(id);
        v->LongName.insert(v->LongName.begin(), 'v');
        return v;
    }
    // Adds op to the label's list and links it as the reader does.
    template <typename Op>
    Op* Own(Op* op, std::initializer_list<TVar*> in, std::initializer_list<TVar*> out)
    {
        label->GetOperators().push_back(op);
        vartest::Link(op, in, out);
        return op;
    }

    // Writes with save, reads back with load, through the binary stream.
    void Binary(const std::function<void(TIO&)>& save, const std::function<void(TIO&)>& load)
    {
        vartest::TStreams streams;
        TIO out;
        streams.AttachOut(out);
        save(out);
        out.Close();
        TIO in;
        streams.AttachIn(in);
        load(in);
    }
    // The same through the text form, in section "SECTION1".
    void Profile(const std::function<void(TIO&)>& save, const std::function<void(TIO&)>& load)
    {
        std::string path = testsupport::HomePath("functions.lbt");
        {
            TProfileIO out(path);
            out.SetSection("SECTION1", "key");
            save(out);
            out.Close();
        }
        TProfileIO in(path);
        in.SetSection("SECTION1", "key");
        load(in);
    }
    // The XML text of save.
    std::string Xml(const std::function<void(TIO&)>& save)
    {
        std::string path = testsupport::HomePath("functions.xml");
        TXmlIO io(path);
        save(io);
        return io.Text();
    }
};

} // namespace optest
