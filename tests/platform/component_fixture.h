#pragma once
// The interface of the small component the component tests load.

struct ITestGreeter {
    virtual ~ITestGreeter() = default;
    virtual int Answer() const = 0;
    virtual const char* ProgId() const = 0;
};

#define TEST_GREETER_PROGID "Morvane.TestGreeter"
#define TEST_GREETER_IID "ITestGreeter"
