/*
 * Supplies the fixed Japanese wording of the help: the caption, the tree's label and topics, and
 * the body texts. The body texts sit in one table keyed by control name, and text() finds an entry
 * and joins its lines into the string to show. The other functions return constants and don't
 * touch the table. Nothing here changes after it is built, so the functions can be called in any
 * order.
 */
#include "HelpTexts.h"

#include <cstring>

// The wide blanks below are ideographic spaces (U+3000) and the narrow ones ASCII spaces; both are
// part of the wording and line the bullets up, so an editor must not "fix" either kind.

namespace HelpTexts {

namespace {

// One control's body text. The name is the key text() compares, so it must match the caller's
// spelling exactly, including case, and appear once: a second entry with the same name would never
// be reached.
struct ControlText {
    const char* control;
    // Each element is one displayed line without its line feed, and an empty string is a blank
    // line. Leading blanks are the indentation, as in the code samples of memScope.
    QStringList lines;
};

// The table is built on the first call and kept until the program ends, so the returned reference
// stays valid between calls and no strings are made before main. The literals become QStrings
// through Qt's UTF-8 conversion, so the source has to stay in UTF-8 for the Japanese to come out
// right.
const QList<ControlText>& allTexts() {
    // One literal per line of text, never split, so that a line can be found and compared whole.
    // clang-format off
    static const QList<ControlText> texts = {
        {"memMethod",
         {
             "仕様書の形式とコーディング規約を指定します。",
             "",
             "このページでは、以下の内容についてカスタマイズできます。",
             "",
             "　　・仕様書項目の並び",
             "　　・区切り方",
             "　　・スコープ形式",
             "　　・setメソッド　パラメタ値代入仕様",
             "　　・setメソッド　パラメタ名命名規約",
             "　　・データ型と初期値",
             "　　・get/setメソッド名",
         }},
        {"Label3", {"メンバ宣言部、getメソッド、setメソッドのソースを作成する時に追加するコメントです。"}},
        {"Label4", {"キーワードとして、[項目名]、[データ型]、[説明]と[パラメタ名]を埋め込むことができます。"}},
        {"memComment",
         {
             "   /**",
             "    * <p>[説明]</p>",
             "    *",
             "    * @author     開発者名。",
             "    * @version    1.1.0。",
             "    * @since      1.0.0。",
             "    * @see        Vector#elementAt",
             "    * @param     [パラメタ名]  [説明]。",
             "    * @return     [データ型]。",
             "    * @exception  なし。",
             "    */",
         }},
        {"Label6",
         {"キーワード以外の文字列は置換せずに、そのまま書き込みますので、コーディング規約等に合わせて、修正してください。"}},
        {"Label7", {"仕様書のBean生成に必要な部分をクリップボードにコピーして貼り付けます。"}},
        {"Label8",
         {"例えば、『仕様書形式』で紹介したサンプルでは、B列の該当行からH列の該当行までをコピーします。"}},
        {"Label9", {"コピーした状態で、ソース作成元に貼り付けます。"}},
        // The square bracket that opens and the corner bracket that closes are the published wording.
        {"Label10",
         {"その後、[ソース作成ボタン」を押してください。Beanソースに変換した部分が書き込まれたウィンドウが表示されます。"}},
        {"Label11",
         {"思ったとおりのソースになっていない場合、[仕様書項目の並び]や[コメント規約]を見直してみてください。"}},
        {"lblList02",
         {"それぞれの仕様書の形式に合わせて、Beanの作成に必要な項目の並びを決定します。例えば、以下のような仕様書の場合、項目の並びは・・・"}},
        {"lblList01",
         {"項目名→データ型→関連テーブル（＝この場合、無視してよい項目）→説明　と並んでいるため、並び順は以下のように設定します。"}},
        {"lblList03",
         {"サンプルのように、[項目名]はB列にあり、次の[データ型]はE列にあるため、C列、D列は空になりますが、空データは無視するため、並び順としては、項目名→データ型→無視データ→説明　となります。"}},
        {"memSeparate",
         {
             "仕様書内の各項目の区切り方として、区切り文字を指定してください。",
             "",
             "　　・TAB区切り　(Excelから直接貼り付ける場合はTAB区切りです）",
             "",
             "　　・カンマ( , )区切り",
         }},
        {"memScope",
         {
             "スコープ形式を指定してください。",
             "\" { \"を付ける前に改行するかどうかを選択します。",
             "",
             "　　・改行する場合",
             "     （例）",
             "　　　　public String getAddress()",
             "        {",
             "               return Address;",
             "        }",
             "",
             "　　・改行しない場合",
             "     （例）",
             "　　　　public String getAddress(){",
             "               return Address;",
             "        }",
         }},
        {"memSetMethod",
         {
             "setメソッドでのパラメタ値がnullの場合の代入仕様を指定します。",
             "",
             "　　・パラメタがnullの場合に代入しないときは、setメソッド内で if 文を自動的に追加します。",
             "",
             "　　・パラメタがnullの場合も代入するときは、setメソッド内で無条件に代入します。",
         }},
        {"memParameter",
         {
             "setメソッドでのパラメタ名の命名規約として、以下の２パターンから選択できます。",
             "",
             "　　・固定名",
             "　　　どの項目についてもパラメタ名を同一にする場合、こちらを選択して",
             "　　　パラメタ名を指定してください。",
             "",
             "　　・項目名から加工する",
             "　　　項目名の前後に文字列を付加してパラメタ名を生成する場合、こちらを選択してください。",
             "　　　例えば、項目名が \"Address\" でパラメタ名を \"pAddress\" にする場合は、",
             "　　　[項目名]の前に \"p\" と入力して、後ろには何も入力しません。",
         }},
        {"memDataType",
         {
             "仕様書の中にデータ型が記載されている場合、Beanソース生成時に利用できます。",
             "",
             "　　・メンバ宣言時",
             "　　・コンストラクタでの初期値設定",
             "　　・各コメント",
             "",
             "＜データ型＞",
             "　　javaのデータ型名です。",
             "　　ユーザ定義型も記入可能です。",
             "",
             "＜表記方法＞",
             "　　データ型と対応する、仕様書での表記方法を記入します。",
             "　　データ型はStringでも仕様書では「文字」と表記する場合は、",
             "　　ここに \"文字\"と記入します。",
             "",
             "＜初期値＞",
             "　　それぞれのデータ型に合わせた初期値を設定できます。",
             "　　ここで指定された値をコンストラクタで代入します。",
             "",
             "なお、仕様書の中にデータ型が含まれていない場合、生成したソースのデータ型が",
             "必要な部分には、\"[データ型]\"という文字列を埋め込みます。",
         }},
        {"memMethodName",
         {
             "getメソッドとsetメソッドの名前の付け方を、以下の２パターンから選択できます。",
             "",
             "　　・項目名のまま",
             "　　　\"get\"、\"set\"の後に、項目名を書いてあるとおりに続けます。",
             "　　　例えば、項目名が \"eMail\" の場合は geteMail、seteMail になります。",
             "",
             "　　・JavaBeans規約",
             "　　　\"get\"、\"set\"の後に、項目名の先頭の文字を大文字にして続けます。",
             "　　　データ型が boolean の項目のgetメソッドは、\"get\"の代わりに\"is\"で始めます。",
             "　　　JSPのEL式、Jackson、MyBatisなど、JavaBeans規約でメソッドを探すフレームワークで",
             "　　　使うBeanの場合は、こちらを選択してください。",
             "　　　例えば、項目名が \"eMail\" の場合は getEMail、setEMail に、",
             "　　　boolean の項目 \"active\" の場合は isActive、setActive になります。",
             "",
             "どちらの場合も、メンバ名、パラメタ名とコメントは変わりません。",
         }},
    };
    // clang-format on
    return texts;
}

} // namespace

// QStringLiteral lays the characters out at compile time, so returning the caption converts
// nothing at run time.
QString caption() {
    return QStringLiteral("Pelmoraについて");
}

// The ampersand is Qt's mnemonic marker: in a label with a buddy widget the C is underlined and
// Alt+C moves the focus to that widget. It must stay directly before the letter.
QString treeLabel() {
    return QStringLiteral("項目(&C)：");
}

// The order is part of the result, since the list carries no keys: a caller can tell the topics
// apart only by position or by their exact wording.
QStringList topTopics() {
    return {QStringLiteral("仕様書形式・規約"), QStringLiteral("コメント規約"),
            QStringLiteral("ソース作成元")};
}

// The seven entries follow the order of the seven bullets in memMethod, so a topic added, removed
// or moved here needs the same change there. The wording isn't identical, though: the fourth is
// "代入仕様" here and "パラメタ値代入仕様" in the bullet, so the two can't be matched by comparing strings.
QStringList methodSubTopics() {
    // The blanks after "setメソッド" here are ASCII, unlike the bullets of memMethod.
    return {
        QStringLiteral("仕様書項目の並び"),
        QStringLiteral("区切り方"),
        QStringLiteral("スコープ形式"),
        QStringLiteral("setメソッド 代入仕様"),
        QStringLiteral("setメソッド パラメタ名命名規約"),
        QStringLiteral("データ型と初期値"),
        QStringLiteral("get/setメソッド名"),
    };
}

// Line feeds go between lines only, none after the last: memSeparate's five elements, two of them
// empty, give four line feeds, and a label with one element comes back unchanged. The name must
// not be null, because strcmp reads it.
QString text(const char* controlName) {
    for (const ControlText& entry : allTexts()) {
        // The characters are compared, not the pointers, so a name built at run time finds its
        // entry as well as a literal does.
        if (std::strcmp(entry.control, controlName) == 0) {
            return entry.lines.join(QLatin1Char('\n'));
        }
    }
    // An unknown name gives a null QString rather than an error. Every entry in the table has
    // visible text, so an empty result means the name was not found, for example after a control
    // was renamed without its key.
    return {};
}

} // namespace HelpTexts
