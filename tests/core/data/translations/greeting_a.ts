<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>UserVisibleStrings</name>
    <message>
        <source>TestGreeting</source>
        <translation>Hello from A</translation>
    </message>
</context>
</TS>
