<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>UserVisibleStrings</name>
    <message>
        <source>[CommandLineErrorStepParsing]</source>
        <translation>The command line cannot be read.</translation>
    </message>
</context>
</TS>
